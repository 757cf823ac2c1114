// The steps of a fuzzed job: the record of one job, and one call of each
// entry point with the arguments the input chose. Each step predicts the
// call's status from the call order (call_order.h), runs it checked
// (checked_call.h) and moves the model on by what the call did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "call_order.h"
#include "caller_line.h"
#include "checked_call.h"
#include "entry_point_job.h"
#include "fuzz_input.h"
#include "inkband/output.h"
#include "job_input.h"
#include "line_request.h"

namespace inkband::fuzz {

struct Job {
    InputReader& in;
    const bool allocationFailures;  // the input arms allocation failures
    std::vector<test::JobOutcome> sent{};    // the closed jobs
    std::size_t pixelBudget = kPixelBudget;
    CallOrder order{};
    CheckedContext context{};
    long liveBeforeOpen = 0;  // allocations live before the context was opened
};

// OutputOpen when no context is open; a null handle address at any time.
void Open(Job& job, NullArgument null);
// OutputInitTwo with a size and a record read from the input.
void InitTwo(Job& job, NullArgument null);
void InitPart(Job& job, NullArgument null, const JobSettings& record);
// Whether the line was taken.
bool Produce(Job& job, NullArgument null, const LineRequest& request);
bool Complete(Job& job, NullArgument null);
// Whether the page end handed out its chunks.
bool Flush(Job& job, NullArgument null);
bool FormFeed(Job& job, NullArgument null, int32_t pageLines);
// One of the six older names, which must refuse.
void OlderName(Job& job, unsigned which);
// OutputClose: the job is over. Nothing of it stays allocated, and what it
// sent is a sound stream. A null handle address or a null handle, or no
// context, closes nothing.
void Close(Job& job, NullArgument null);

}  // namespace inkband::fuzz
