// Opening and closing a context: what is allocated, what a failure leaves,
// and the older names that refuse every call.
#include <gtest/gtest.h>

#include "core/output_context.h"
#include "inkband/output.h"
#include "platform/allocation_hooks.h"
#include "support/job_handle.h"

namespace inkband::test {
namespace {

// A fresh context has its buffers but no content: the pool's slots exist while the list has no
// chunks, and the command block's cursor still stands at its base.
TEST(Open, SucceedsWith512AndStartsTheStandardTableInState1) {
    JobHandle job;
    ASSERT_NE(job.handle, nullptr);
    EXPECT_EQ(job.state(), 1);
    EXPECT_EQ(job.table(), 0);
    OutputContext& context = job.context();
    ASSERT_NE(context.chunkPool, nullptr);
    EXPECT_EQ(context.chunkPool->list->count, 0);
    EXPECT_EQ(context.chunkPool->list->chunks, nullptr);
    EXPECT_EQ(context.chunkPool->slotCount, kChunkSlots);
    EXPECT_NE(context.commandBlock.base, nullptr);
    EXPECT_EQ(context.commandBlock.cursor, context.commandBlock.base);
    EXPECT_EQ(context.commandBlock.capacity, kCommandBlockBytes);
    EXPECT_EQ(context.commandBlock.next, nullptr);
    EXPECT_EQ(context.planeBlockCount, 0);
    EXPECT_EQ(context.planeCount, 0);
}

TEST(Open, NullHandleAddressFailsAndAllocatesNothing) {
    // Clears any failure an earlier test left armed, so that the refusal below can come only from
    // the null address.
    hooks::StopFailingAllocations();
    const long live = hooks::LiveAllocations();
    EXPECT_EQ(OutputOpen(nullptr), OUTPUT_STATUS_OPEN_FAILED);
    EXPECT_EQ(hooks::LiveAllocations(), live);
}

// Every allocation of OutputOpen fails in turn: the call reports -32256,
// leaves the handle null and holds on to nothing.
TEST(Open, EachAllocationFailureLeavesNothingAllocated) {
    hooks::StopFailingAllocations();
    // With -1 armed the open has to succeed, so this run fails no allocation and serves to count
    // how many an open makes.
    hooks::FailAllocation(-1);
    OutputContext* probe = nullptr;
    ASSERT_EQ(OutputOpen(&probe), OUTPUT_STATUS_OPENED);
    // Read before the close, so that the number covers the open alone.
    const long allocations = hooks::AllocationsMade();
    OutputClose(&probe);
    EXPECT_EQ(allocations, 6) << "context, pool, list, slots, command block, call-order record";

    // Runs over the measured count rather than a fixed 6, so an allocation added to the open is
    // failed here too.
    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE(failing);
        const long live = hooks::LiveAllocations();
        hooks::FailAllocation(failing);
        // A non-null address that is never dereferenced. Starting from null would let the check
        // below pass even if a failed open left the handle untouched.
        auto* stale = reinterpret_cast<OutputContext*>(&probe);
        OutputContext* handle = stale;
        EXPECT_EQ(OutputOpen(&handle), OUTPUT_STATUS_OPEN_FAILED);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(hooks::LiveAllocations(), live);
        // The failure has to be disarmed before the retry, which shows that one failed open does
        // not spoil the next.
        hooks::StopFailingAllocations();
        // Memory is back: the same handle opens.
        EXPECT_EQ(OutputOpen(&handle), OUTPUT_STATUS_OPENED);
        OutputClose(&handle);
        EXPECT_EQ(hooks::LiveAllocations(), live);
    }
}

TEST(Close, ToleratesNullAddressAndNullHandleAndKeepsTheCallersHandle) {
    OutputClose(nullptr);
    OutputContext* none = nullptr;
    OutputClose(&none);
    EXPECT_EQ(none, nullptr);

    hooks::StopFailingAllocations();
    const long live = hooks::LiveAllocations();
    OutputContext* handle = nullptr;
    ASSERT_EQ(OutputOpen(&handle), OUTPUT_STATUS_OPENED);
    OutputContext* opened = handle;
    OutputClose(&handle);
    // OutputClose gets the handle's address but does not clear it. The old address is only
    // compared here, because the context behind it has been freed; a caller must not use it again.
    EXPECT_EQ(handle, opened) << "the caller's handle keeps the old address";
    EXPECT_EQ(hooks::LiveAllocations(), live);
}

TEST(OlderNames, RefuseWith128AndTouchNothing) {
    // The older functions take no arguments, so they cannot be given this job. It is open beside
    // them to show that its state and table stay as they were.
    JobHandle job;
    using OlderName = int16_t (*)();
    for (OlderName name : {OutputInit, OutputProduce, OutputProduceTwo, OutputComplete, OutputFlush, OutputFormFeed}) {
        EXPECT_EQ(name(), OUTPUT_STATUS_BAD_ARGUMENT);
    }
    EXPECT_EQ(job.state(), 1);
    EXPECT_EQ(job.table(), 0);
}

// Every entry point with an operation refuses a null handle address and a
// null handle with -128 before it reads anything else.
TEST(EntryPoints, NullHandleAddressOrHandleGives128) {
    JobSettings settings{};
    RasterLine line{};
    ChunkList* chunks = nullptr;
    OutputContext* none = nullptr;
    // The cast gives both list elements the same type, without which the loop's list would not
    // compile. The first address is null itself, the second points at a null handle.
    for (OutputContext** address : {static_cast<OutputContext**>(nullptr), &none}) {
        EXPECT_EQ(OutputInitTwo(address, &settings, OUTPUT_SETTINGS_SIZE), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputInitPart(address, &settings), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputProduceThree(address, &line, &chunks), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputCompleteThree(address), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputFlushThree(address, &chunks), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputFormFeedThree(address, &chunks, 100), OUTPUT_STATUS_BAD_ARGUMENT);
    }
    EXPECT_EQ(chunks, nullptr);
}

TEST(EntryPoints, ContextWithoutCallOrderRecordGivesMinus1) {
    JobHandle job;
    // The record is set aside and put back on the last line, so the context is whole again before
    // the job goes out of scope. The checks between are EXPECT, not ASSERT, because an early
    // return would skip putting it back.
    SequenceState* kept = job.context().sequence;
    job.context().sequence = nullptr;
    JobSettings settings{};
    ChunkList* chunks = nullptr;
    EXPECT_EQ(OutputInitTwo(&job.handle, &settings, OUTPUT_SETTINGS_SIZE), OUTPUT_STATUS_NOT_IN_TABLE);
    EXPECT_EQ(OutputInitPart(&job.handle, &settings), OUTPUT_STATUS_NOT_IN_TABLE);
    EXPECT_EQ(OutputCompleteThree(&job.handle), OUTPUT_STATUS_NOT_IN_TABLE);
    EXPECT_EQ(OutputFlushThree(&job.handle, &chunks), OUTPUT_STATUS_NOT_IN_TABLE);
    job.context().sequence = kept;
}

}  // namespace
}  // namespace inkband::test
