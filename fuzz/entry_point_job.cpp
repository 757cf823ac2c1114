// A fuzzed job through the exported entry points. The input chooses the
// settings and a sequence of calls with any arguments (job_input.h); each
// call's status is predicted from the header's call order and argument
// rules (call_order.h), and after each call (checked_call.h):
//   - a producing call that succeeded hands out a sound chunk list, and
//     every chunk is read in full;
//   - a refused call changed nothing: the context (ContextSnapshot), the
//     caller's settings and pixel bytes, the chunk list pointer, and the
//     chunks still pending from the previous producing call;
//   - with allocation failures: a call reports -108 exactly when one of its
//     allocations failed, and a refusal for any other reason allocates
//     nothing;
//   - after OutputClose no allocation of the job is live, and the job's
//     stream passes the stream decoder.
// The caller's records and plane buffers are exactly as long as their
// counts say and sit against a guard page, so an access outside them faults
// in every build (caller_line.h). The arguments are read from the input as
// job_requests.h says, and each call is a step of job_steps.h; this file
// reads the ops and runs them.
#include "entry_point_job.h"

#include <random>

#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "job_input.h"
#include "job_requests.h"
#include "job_steps.h"
#include "platform/allocation_hooks.h"

namespace inkband::fuzz {

namespace {

// kPage: a whole page with the job's settings, its lines made from a seed
// and each completed, then the page end with its completion.
void Page(Job& job) {
    std::minstd_rand random = SeededGenerator(job.in.U32());
    const unsigned lines = job.in.U8();
    InitPart(job, kNoNull, job.order.settings);
    for (unsigned n = 0; n < lines; ++n) {
        if (Produce(job, kNoNull, GenerateLine(random, job.order))) Complete(job, kNoNull);
    }
    const bool ended = job.order.formFeedTable
                           ? FormFeed(job, kNoNull, Wrapped(int64_t{NextLine(job.order)} + static_cast<uint32_t>(random()) % 16))
                           : Flush(job, kNoNull);
    if (ended) Complete(job, kNoNull);
}

void ArmFailure(Job& job) {
    const long index = job.in.U16();
    const bool forever = (job.in.U8() & 1) != 0;
    if (!job.allocationFailures) return;
    ArmedFailure& failure = job.context.failure;
    failure.failing = true;
    failure.failAt = index;
    failure.forever = forever;
    hooks::FailAllocation(failure.failAt, failure.forever);
}

void StopFailing(Job& job) {
    job.context.failure.failing = false;
    hooks::StopFailingAllocations();
}

// One op of the input.
void Step(Job& job) {
    const uint8_t byte = job.in.U8();
    const auto op = static_cast<Op>((byte & 0x0F) % kOpCount);
    const auto null = static_cast<NullArgument>((byte >> 4) <= kNullSecond ? byte >> 4 : kNoNull);
    switch (op) {
        case kOpen: Open(job, null); break;
        case kInitTwo: InitTwo(job, null); break;
        case kInitPart: InitPart(job, null, ReadSettings(job.in, job.order)); break;
        case kProduce: Produce(job, null, ReadLine(job.in, job.order)); break;
        case kComplete: Complete(job, null); break;
        case kFlush: Flush(job, null); break;
        case kFormFeed: FormFeed(job, null, ReadPageLines(job.in, job.order)); break;
        case kClose: Close(job, null); break;
        case kOlderName: OlderName(job, job.in.U8()); break;
        case kPage: Page(job); break;
        case kArmFailure: ArmFailure(job); break;
        case kStopFailing: StopFailing(job); break;
        default: break;
    }
}

void Run(Job& job) {
    hooks::FailAllocation(-1);  // counting from 0, nothing failing
    if (job.allocationFailures) ArmFailure(job);
    job.order.settings = ReadSettings(job.in, job.order);
    Open(job, kNoNull);
    while (!job.in.empty()) Step(job);
    if (HasContext(job.order)) Close(job, kNoNull);
    hooks::StopFailingAllocations();
}

}  // namespace

std::vector<test::JobOutcome> RunJobInput(const uint8_t* data, std::size_t size, bool allocationFailures) {
    InputReader input(data, size);
    Job job{.in = input, .allocationFailures = allocationFailures};
    Run(job);
    return std::move(job.sent);
}

int FuzzEntryPoints(const uint8_t* data, std::size_t size) {
    RunJobInput(data, size, false);
    return 0;
}

int FuzzAllocationFailures(const uint8_t* data, std::size_t size) {
    RunJobInput(data, size, true);
    return 0;
}

}  // namespace inkband::fuzz
