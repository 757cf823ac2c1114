// Block chains and the chunk list: how command blocks are found and grown,
// what release leaves, and what a chunk covers.
#include <gtest/gtest.h>

#include "core/output_block.h"
#include "platform/allocation_hooks.h"
#include "platform/memory.h"
#include "stream/chunk_list.h"

namespace inkband::test {
namespace {

struct Chain {
    OutputBlock head{};
    // Read while the members are initialised, before the constructor body gives the head its
    // buffer, so the balance checked in the destructor includes that buffer.
    long liveBefore = hooks::LiveAllocations();
    Chain() { GiveBuffer(head, kCommandBlockBytes); }
    // Frees whatever a test linked, even when an ASSERT left it early. Switching the injected
    // failures off here keeps them from reaching the next test.
    ~Chain() {
        FreeBlockChain(head);
        hooks::StopFailingAllocations();
        EXPECT_EQ(hooks::LiveAllocations(), liveBefore);
    }
    int length() const {
        int n = 0;
        for (const OutputBlock* b = &head; b != nullptr; b = b->next) ++n;
        return n;
    }
};

// A command takes a reserved empty block: the empty head first, then a
// fresh block appended by the reservation for each further command.
TEST(TakeReservedBlock, TakesTheEmptyHeadThenAFreshReservedBlockPerCommand) {
    Chain chain;
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 1));
    EXPECT_EQ(chain.length(), 1) << "the empty head is reserved room";
    OutputBlock& first = TakeReservedBlock(chain.head);
    ASSERT_EQ(&first, &chain.head);
    *first.cursor++ = 0x0C;
    // The byte just written means the head is no longer empty, so this call has to append a block
    // to have one in reserve.
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 1));
    OutputBlock& second = TakeReservedBlock(chain.head);
    ASSERT_NE(&second, &first);
    EXPECT_EQ(second.capacity, kCommandBlockBytes);
    EXPECT_EQ(second.used, 0);
    *second.cursor++ = 0x0C;
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 1));
    OutputBlock& third = TakeReservedBlock(chain.head);
    EXPECT_EQ(chain.length(), 3);
    EXPECT_NE(&third, &second);

    // Taking allocates nothing: with every allocation failing, a reserved
    // block is still handed out.
    hooks::FailAllocation(0, true);
    // Taking does not mark a block as used. The third block has had nothing written to it, so it
    // is handed out again.
    EXPECT_EQ(&TakeReservedBlock(chain.head), &third);
    EXPECT_EQ(hooks::AllocationsMade(), 0);
    hooks::StopFailingAllocations();

    unsigned char* headBuffer = chain.head.base;
    TrimBlockChain(chain.head);
    EXPECT_EQ(chain.length(), 1);
    EXPECT_EQ(chain.head.base, headBuffer);
    EXPECT_TRUE(IsEmpty(chain.head));
}

// Trimming keeps up to kSpareCommandBlocks blocks for reuse and releases the
// rest; a later reservation takes the spares first and allocates nothing
// while they last; a taker that starts from a cursor walks on from it.
TEST(TrimBlockChain, KeepsABoundedNumberOfSpareBlocksForReuse) {
    Chain chain;
    SpareBlocks spares{};
    const long live = hooks::LiveAllocations();
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 40, &spares));
    OutputBlock* take = &chain.head;
    for (int i = 0; i < 40; ++i) {
        // Moves take on to the block it returns. The byte written in each round makes that block
        // non-empty, which sends the next round to its successor; 40 rounds use up the 40 reserved
        // blocks.
        OutputBlock& block = TakeReservedBlockFrom(take);
        ASSERT_EQ(&block, take);
        *block.cursor++ = static_cast<unsigned char>(i);
    }
    EXPECT_EQ(chain.length(), 40);
    TrimBlockChain(chain.head, &spares);
    EXPECT_EQ(chain.length(), 1);
    EXPECT_TRUE(IsEmpty(chain.head));
    EXPECT_EQ(spares.count, kSpareCommandBlocks);
    EXPECT_EQ(hooks::LiveAllocations(), live + 2 * kSpareCommandBlocks) << "a record and a buffer per spare";

    hooks::FailAllocation(0, true);
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 10, &spares)) << "the empty head and nine spares";
    EXPECT_EQ(hooks::AllocationsMade(), 0);
    EXPECT_EQ(spares.count, kSpareCommandBlocks - 9);
    EXPECT_EQ(chain.length(), 10);
    // The spares were written to in the loop above, so this shows that they come back rewound.
    for (const OutputBlock* block = &chain.head; block != nullptr; block = block->next) EXPECT_TRUE(IsEmpty(*block));
    hooks::StopFailingAllocations();

    TrimBlockChain(chain.head, &spares);
    EXPECT_EQ(spares.count, kSpareCommandBlocks);
    // Spares are no longer linked to the chain, so the destructor of Chain would not reach them;
    // they need a release of their own.
    FreeSpareBlocks(spares);
    EXPECT_EQ(spares.top, nullptr);
    EXPECT_EQ(hooks::LiveAllocations(), live);
}

TEST(AppendBlock, ZeroCapacityLeavesABufferlessRecordThatReleaseFrees) {
    Chain chain;
    // Null here does not mean that the chain is unchanged: the new record is linked all the same.
    EXPECT_EQ(AppendBlock(chain.head, 0), nullptr);
    ASSERT_NE(chain.head.next, nullptr);
    EXPECT_EQ(chain.head.next->base, nullptr);
    EXPECT_EQ(chain.head.next->cursor, nullptr);
    // A record without a buffer is never counted as reserved room nor handed
    // out for writing.
    *chain.head.cursor++ = 1;
    // Neither record can serve: the head holds a byte and the second has no buffer. A third one is
    // appended, hence the length of 3 below.
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 1));
    OutputBlock& empty = TakeReservedBlock(chain.head);
    EXPECT_NE(empty.base, nullptr);
    EXPECT_EQ(chain.length(), 3);
    FreeBlockChain(chain.head);
    EXPECT_EQ(chain.head.next, nullptr);
    EXPECT_EQ(chain.head.base, nullptr);
}

TEST(AppendBlock, FailedRecordOrBufferYieldsNull) {
    // Allocation 0 is the record and allocation 1 its buffer. With a fresh Chain per round, the
    // failure of one round is switched off before the next head gets its buffer.
    for (long failing : {0L, 1L}) {
        Chain chain;
        hooks::FailAllocation(failing);
        EXPECT_EQ(AppendBlock(chain.head, kCommandBlockBytes), nullptr);
        EXPECT_EQ(chain.head.next != nullptr, failing == 1) << "a record without buffer stays linked";
    }
}

TEST(FreeBlockChain, HeadWithoutBufferReleasesNothing) {
    OutputBlock head{};
    FreeBlockChain(head);
    EXPECT_EQ(head.base, nullptr);
    EXPECT_EQ(head.next, nullptr);
}

TEST(ReserveEmptyBlocks, CountsEmptyBlocksAlreadyThere) {
    Chain chain;
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 1));
    EXPECT_EQ(chain.length(), 1);
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 4));
    EXPECT_EQ(chain.length(), 4);
    *chain.head.cursor++ = 1;
    // Four blocks are linked and the head is now written to, so three empty ones remain. That
    // satisfies a request for 3 but leaves the request for 5 below two short.
    ASSERT_TRUE(ReserveEmptyBlocks(chain.head, 3));
    EXPECT_EQ(chain.length(), 4);
    hooks::FailAllocation(0, true);
    EXPECT_FALSE(ReserveEmptyBlocks(chain.head, 5));
}

TEST(ChunkList, ChunksCoverFilledPartsInOrderAndGrowBeyond108) {
    const long live = hooks::LiveAllocations();
    ChunkPool* pool = CreateChunkPool();
    ASSERT_NE(pool, nullptr);
    OutputBlock block{};
    GiveBuffer(block, kCommandBlockBytes);

    ResetChunks(*pool);
    AppendChunk(*pool, block);  // an empty block still counts
    block.cursor += 7;
    AppendChunk(*pool, block);
    ChunkList* out = nullptr;
    PublishChunks(*pool, &out);
    ASSERT_EQ(out, pool->list);
    ASSERT_EQ(out->count, 2);
    // The chunk points into the block's buffer, without a copy, and its length was fixed when it
    // was appended: moving the cursor by 7 afterwards leaves it at 0.
    EXPECT_EQ(out->chunks[0].data, block.base);
    EXPECT_EQ(out->chunks[0].length, 0u);
    EXPECT_EQ(out->chunks[1].length, 7u);

    ResetChunks(*pool);
    EXPECT_EQ(pool->list->count, 0);
    ASSERT_TRUE(ReserveChunks(*pool, 300));
    EXPECT_EQ(pool->slotCount, 300);
    for (int i = 0; i < 300; ++i) AppendChunk(*pool, block);
    PublishChunks(*pool, &out);
    EXPECT_EQ(out->count, 300);
    EXPECT_EQ(out->chunks[299].length, 7u);

    ResetChunks(*pool);
    hooks::FailAllocation(0);
    EXPECT_FALSE(ReserveChunks(*pool, 400));
    EXPECT_EQ(pool->slotCount, 300);
    hooks::StopFailingAllocations();

    // The pool does not own the buffers its chunks point to, so the test releases this one itself.
    ReleaseAndClear(block.base);
    DestroyChunkPool(pool);
    EXPECT_EQ(pool, nullptr);
    EXPECT_EQ(hooks::LiveAllocations(), live);
}

}  // namespace
}  // namespace inkband::test
