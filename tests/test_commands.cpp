// The printer commands outside the line records, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "core/band_block.h"
#include "core/output_block.h"
#include "platform/memory.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "support/job_handle.h"

namespace inkband::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes from base up to the cursor, so unused capacity behind the cursor never enters a
// comparison. A block nothing was written to gives an empty vector, which is how the tests below
// check that a call wrote nothing.
Bytes Filled(const OutputBlock& block) { return Bytes(block.base, block.cursor); }

TEST(JobHeader, CarriesTheBandHeight) {
    // The band height is the last of the twelve bytes, so 8 and 16 change that byte and nothing
    // else.
    for (int16_t lines : {int16_t{8}, int16_t{16}}) {
        OutputContext context{};
        context.linesPerBand = lines;
        OutputBlock block{};
        GiveBuffer(block, kCommandBlockBytes);
        WriteJobHeader(context, block);
        EXPECT_EQ(Filled(block), (Bytes{0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00,
                                        static_cast<unsigned char>(lines)}));
        FreeBlockChain(block);
    }
}

// The frame's length is low byte first (02 00), while the count that follows is high byte first:
// 300 is 0x012C and goes out as 01 2C.
TEST(RasterSkip, SingleCommandIsBigEndianAndZeroOrNegativeWritesNothing) {
    struct Case {
        int16_t count;
        Bytes bytes;
    };
    const Case cases[] = {
        {1, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}},
        {300, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x01, 0x2C}},
        {32767, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x7F, 0xFF}},
        {0, {}},
        {-5, {}},
    };
    for (const Case& c : cases) {
        // One byte longer than the seven-byte command. The returned length decides how much is
        // compared, so a return of 0 gives the empty sequence the last two cases expect.
        unsigned char out[8] = {};
        const int written = WriteRasterSkip(c.count, out);
        EXPECT_EQ(Bytes(out, out + written), c.bytes) << c.count;
    }
}

// Each command of a long skip is a block and a chunk of its own.
TEST(RasterSkip, LongSkipsSplitAt32767) {
    struct Case {
        int32_t bands;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {1, {1}},
        {32767, {32767}},
        {32768, {32767, 1}},
        {40000, {32767, 7233}},
        {65534, {32767, 32767}},
        {65535, {32767, 32767, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bands);
        JobHandle job;
        OutputContext& context = job.context();
        const int32_t commands = RasterSkipCommands(c.bands);
        ASSERT_EQ(commands, static_cast<int32_t>(c.counts.size()));
        // The pool is reset, then a block and a chunk are reserved for each command, and both
        // reservations are asserted before anything is emitted. PublishChunks comes last because
        // it hands over the list that is checked below.
        ResetChunks(*context.chunkPool);
        ASSERT_TRUE(ReserveEmptyBlocks(context.commandBlock, commands));
        ASSERT_TRUE(ReserveChunks(*context.chunkPool, commands));
        EmitRasterSkip(context, c.bands);
        ChunkList* list = nullptr;
        PublishChunks(*context.chunkPool, &list);
        ASSERT_EQ(list->count, commands);
        for (int i = 0; i < commands; ++i) {
            const Chunk& chunk = list->chunks[i];
            ASSERT_EQ(chunk.length, 7u);
            // Puts the high-byte-first count together again: 7233 arrives as 0x1C 0x41, and 28 *
            // 256 + 65 is 7233.
            EXPECT_EQ(chunk.data[5] * 256 + chunk.data[6], c.counts[static_cast<std::size_t>(i)]);
            EXPECT_EQ(Bytes(chunk.data, chunk.data + 5), (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00}));
            // Neighbouring chunks must point at different bytes; with a shared block the second
            // command would overwrite the first.
            if (i > 0) {
                EXPECT_NE(chunk.data, list->chunks[i - 1].data);
            }
        }
        TrimBlockChain(context.commandBlock);
    }
    EXPECT_EQ(RasterSkipCommands(0), 0);
}

// Nine rows write something but only eight sequences differ, because code 4 in layout 2 writes the
// same bytes as code 1. The length byte counts the plane letters, ten in layout 6, where the last
// five are the first five with the top bit set (0x43 becomes 0xC3). Codes or layouts outside the
// table's range write nothing.
TEST(PlaneSet, EightSequencesByCodeAndLayout) {
    struct Case {
        int16_t code;
        int16_t layout;
        Bytes bytes;
    };
    const Case cases[] = {
        {1, 3, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}},
        {2, 6, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x6B}},
        {3, 4, {0x1B, 0x28, 0x4C, 0x02, 0x00, 0x4B, 0x6B}},
        {4, 1, {0x1B, 0x28, 0x4C, 0x04, 0x00, 0x43, 0x4D, 0x59, 0x4B}},
        {4, 2, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}},
        {4, 3, {0x1B, 0x28, 0x4C, 0x04, 0x00, 0x43, 0x4D, 0x59, 0x6B}},
        {4, 4, {0x1B, 0x28, 0x4C, 0x05, 0x00, 0x43, 0x4D, 0x59, 0x4B, 0x6B}},
        {4, 5, {0x1B, 0x28, 0x4C, 0x05, 0x00, 0x43, 0x4D, 0x59, 0x6B, 0x48}},
        {4, 6, {0x1B, 0x28, 0x4C, 0x0A, 0x00, 0x43, 0x4D, 0x59, 0x6B, 0x48, 0xC3, 0xCD, 0xD9, 0xEB, 0xC8}},
        {0, 1, {}},
        {4, 0, {}},
        {5, 1, {}},
    };
    for (const Case& c : cases) {
        OutputBlock block{};
        GiveBuffer(block, kCommandBlockBytes);
        WritePlaneSet(c.code, c.layout, block);
        EXPECT_EQ(Filled(block), c.bytes) << "code " << c.code << " layout " << c.layout;
        FreeBlockChain(block);
    }
}

TEST(BandHeader, LengthFollowsTheBodyAndEmptyingResetsIt) {
    OutputBlock block{};
    GiveBuffer(block, kBandBlockBytes);
    StartBandBlock(block);
    EXPECT_EQ(Filled(block), (Bytes{0x1B, 0x28, 0x46, 0x00, 0x00}));
    // Storing a body byte and counting it are separate steps: the writer moves the cursor itself,
    // then AddBandBodyLength raises the length in the header.
    for (int i = 0; i < 8; ++i) {
        *block.cursor++ = 0x80;
        AddBandBodyLength(block, 1);
    }
    EXPECT_EQ(Filled(block), (Bytes{0x1B, 0x28, 0x46, 0x08, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}));
    // Counts 300 bytes without storing them, to carry the length into its second byte: 8 + 300 is
    // 308, or 0x0134, held low byte first as 34 01.
    AddBandBodyLength(block, 300);
    EXPECT_EQ(BandBodyLength(block), 308);
    EXPECT_EQ(block.base[3], 0x34);
    EXPECT_EQ(block.base[4], 0x01);
    EmptyBandBlock(block);
    EXPECT_EQ(Filled(block), (Bytes{0x1B, 0x28, 0x46, 0x00, 0x00}));
    FreeBlockChain(block);
}

}  // namespace
}  // namespace inkband::test
