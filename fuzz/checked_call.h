// One entry-point call with every check of the entry-point targets: its
// status against the prediction, and when it was refused, that it changed
// nothing (the context, the caller's bytes, the chunk list pointer, the
// chunks still pending) and allocated nothing; when an allocation failed,
// that it said so. And the chunk list a producing call hands out: sound,
// and read in full into the job's stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "call_order.h"
#include "caller_line.h"
#include "entry_point_job.h"
#include "fuzz_targets.h"
#include "inkband/output.h"
#include "support/context_snapshot.h"

namespace inkband::fuzz {

inline void Require(bool condition, const char* what) {
    if (!condition) CheckFailed(what);
}

template <typename Describe>
void RequireThat(bool condition, Describe describe) {
    if (!condition) CheckFailed(describe().c_str());
}

// Allocation failures as armed by the input.
struct ArmedFailure {
    bool failing = false;
    long failAt = -1;
    bool forever = false;
};

// Whether an allocation numbered from `before` up to `after` was made to fail.
bool AllocationFailedBetween(const ArmedFailure& failure, long before, long after);

// The chunks handed out by the last producing call, until its completion.
struct PendingChunks {
    const ChunkList* list = nullptr;
    std::size_t start = 0;  // where its bytes begin in the stream
    std::vector<uint32_t> lengths;
};

// The job's context as the checks see it, and what it has sent.
struct CheckedContext {
    OutputContext* handle = nullptr;
    ArmedFailure failure;
    PendingChunks pending;
    test::JobOutcome current;
};

// What a call is checked against. `predicted` is the status the header
// gives; a producing call that may not fit may also be refused with -128.
// `listOut` (may be null) is the chunk list pointer the call was given,
// which held `sentinel`. `blocksOnly`: a refusal may change the context's
// fields (not its blocks).
struct CallCheck {
    const char* name;
    int16_t predicted;
    CallerBytes caller{};
    ChunkList** listOut = nullptr;
    const ChunkList* sentinel = nullptr;
    bool mayNotFit = false;
    bool blocksOnly = false;
};

// What is kept before the call to hold a refusal against.
struct BeforeCall {
    bool hadContext = false;
    test::ContextSnapshot snapshot;
    long allocations = 0;
};

BeforeCall PrepareCall(const CallOrder& order, const CheckedContext& context, CallCheck& check);
// Checks the call's `status` and what it left; returns the status.
int16_t CheckCall(const CallOrder& order, const CheckedContext& context, const CallCheck& check,
                  const BeforeCall& before, int16_t status);

// Runs `call` with the checks of `check`.
template <typename Call>
int16_t Checked(const CallOrder& order, const CheckedContext& context, CallCheck check, Call call) {
    const BeforeCall before = PrepareCall(order, context, check);
    return CheckCall(order, context, check, before, call());
}

// A producing call succeeded: its list is sound and every chunk is read
// into the stream; they are pending until completed.
void TakeChunks(CheckedContext& context, const ChunkList* list, const ChunkList* sentinel);

// The chunks still pending from the last producing call are as handed out.
void CheckPendingChunks(const CallOrder& order, const CheckedContext& context);

}  // namespace inkband::fuzz
