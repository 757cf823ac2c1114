/*
 * Holds one module call against its predicted status and, if it was refused, against what was
 * recorded beforehand. PrepareCall records the context, the caller's bytes and the allocation
 * count; the call runs; CheckCall then compares, aborting on the first mismatch. After a
 * successful producing call, TakeChunks copies the chunks into the job's stream and notes where
 * they start and how long each is, and CheckPendingChunks later compares the module's list with
 * that copy.
 */
#include "checked_call.h"

#include <cstring>
#include <string>

#include "platform/allocation_hooks.h"

namespace inkband::fuzz {

bool AllocationFailedBetween(const ArmedFailure& failure, long before, long after) {
    // The last test matters for a lasting failure: armed at 3, it would otherwise be blamed on a
    // call that allocated nothing with the count at 5.
    if (!failure.failing || failure.failAt < 0 || after == before) return false;
    // The call made the allocations numbered `before` to `after` - 1. With 5 and 8, a single
    // failure at 6 falls inside and one at 3 does not, but a lasting failure from 3 does, as 8 >
    // 3.
    return failure.forever ? after > failure.failAt : before <= failure.failAt && failure.failAt < after;
}

BeforeCall PrepareCall(const CallOrder& order, const CheckedContext& context, CallCheck& check) {
    // What a refusal must leave alone is kept only when one can come;
    // an unforeseen refusal fails on its status anyway.
    const bool mayBeRefused = check.predicted != OUTPUT_STATUS_OK || check.mayNotFit || context.failure.failing;
    BeforeCall before;
    before.hadContext = HasContext(order);
    if (before.hadContext && mayBeRefused) before.snapshot = test::Snapshot(*context.handle);
    if (mayBeRefused) check.caller.Take();
    // Read last, so that nothing done by the snapshot or the copy above falls between this count
    // and the one CheckCall takes.
    before.allocations = hooks::AllocationsMade();
    return before;
}

int16_t CheckCall(const CallOrder& order, const CheckedContext& context, const CallCheck& check,
                  const BeforeCall& before, int16_t status) {
    const long allocationsAfter = hooks::AllocationsMade();
    const bool allocationFailed = AllocationFailedBetween(context.failure, before.allocations, allocationsAfter);

    bool expected = status == check.predicted;
    // A failed allocation leaves -108 as the one accepted status, even for a line that may not
    // fit. A predicted refusal must come back exactly, whatever failures are armed.
    if (check.predicted == OUTPUT_STATUS_OK && allocationFailed) {
        expected = status == OUTPUT_STATUS_NO_MEMORY;
    } else if (check.predicted == OUTPUT_STATUS_OK && check.mayNotFit && status == OUTPUT_STATUS_BAD_ARGUMENT) {
        expected = true;
    }
    RequireThat(expected, [&] {
        return std::string(check.name) + " returned " + std::to_string(status) + ", expected " + std::to_string(check.predicted) +
               (allocationFailed ? " or -108 (an allocation failed)" : "");
    });
    if (status == OUTPUT_STATUS_OK) return status;

    // A call that ran out of memory is exempt, since the failed allocation is itself counted.
    if (status != OUTPUT_STATUS_NO_MEMORY) Require(allocationsAfter == before.allocations, "a refused call allocated");
    if (before.hadContext) {
        const test::ContextSnapshot after = test::Snapshot(*context.handle);
        RequireThat(after.SameBlocks(before.snapshot), [&] { return std::string(check.name) + " was refused but changed the job's output blocks"; });
        RequireThat(check.blocksOnly || after.fields == before.snapshot.fields,
                    [&] { return std::string(check.name) + " was refused but changed the job's state"; });
    }
    RequireThat(check.caller.Unchanged(), [&] { return std::string(check.name) + " was refused but changed the caller's bytes"; });
    if (check.listOut != nullptr) {
        RequireThat(*check.listOut == check.sentinel, [&] { return std::string(check.name) + " was refused but wrote the chunk list pointer"; });
    }
    CheckPendingChunks(order, context);
    return status;
}

void TakeChunks(CheckedContext& context, const ChunkList* list, const ChunkList* sentinel) {
    // A list still equal to the sentinel means that the call never wrote the pointer.
    Require(list != nullptr && list != sentinel, "a producing call returned 0 without a chunk list");
    Require(list->count >= 0 && (list->count == 0 || list->chunks != nullptr), "a chunk list without its chunks");
    for (unsigned char byte : list->reserved) Require(byte == 0, "a chunk list's reserved bytes are not zero");
    PendingChunks& pending = context.pending;
    std::vector<unsigned char>& stream = context.current.stream;
    pending.list = list;
    // Taken before the loop appends, so that it marks the first chunk's first byte.
    pending.start = stream.size();
    pending.lengths.clear();
    for (int i = 0; i < list->count; ++i) {
        const Chunk& chunk = list->chunks[i];
        Require(chunk.data != nullptr && chunk.length > 0 && chunk.length < 65536 && chunk.reserved == 0,
                "a chunk with a null pointer, a length outside 1..65535 or reserved bytes set");
        pending.lengths.push_back(chunk.length);
        stream.insert(stream.end(), chunk.data, chunk.data + chunk.length);
    }
}

void CheckPendingChunks(const CallOrder& order, const CheckedContext& context) {
    const PendingChunks& pending = context.pending;
    if (order.state != State::kPending || pending.list == nullptr) return;
    // Checked before the loop, which indexes the module's list by the recorded lengths.
    Require(pending.list->count == static_cast<int16_t>(pending.lengths.size()), "a refused call changed the pending chunk list");
    // Chunks lie back to back in the stream: with start 100 and lengths 10 and 20, the second is
    // compared from 110.
    std::size_t offset = pending.start;
    for (std::size_t i = 0; i < pending.lengths.size(); ++i) {
        const Chunk& chunk = pending.list->chunks[i];
        Require(chunk.length == pending.lengths[i] &&
                    std::memcmp(chunk.data, context.current.stream.data() + offset, chunk.length) == 0,
                "a refused call changed the pending chunks");
        offset += chunk.length;
    }
}

}  // namespace inkband::fuzz
