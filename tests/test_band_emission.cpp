// Band emission: which plane-set code a band gets from the planes holding
// data, what is sent for it, and how blank bands add up to raster skips.
#include <gtest/gtest.h>

#include <vector>

#include "core/band_block.h"
#include "core/output_block.h"
#include "kit/module_job.h"
#include "kit/settings.h"
#include "stream/band_emission.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "stream/output_need.h"
#include "support/job_handle.h"

namespace inkband::test {
using namespace kit;
namespace {

using Bytes = std::vector<unsigned char>;

struct Page : CheckedJob {
    explicit Page(char entry) : CheckedJob(entry, 16) { EXPECT_EQ(InitPart(), 0); }
    // Fills the committed band: one data record in the listed planes, blank
    // records elsewhere.
    void Band(const std::vector<int>& withData) {
        OutputContext& c = context();
        for (int i = 0; i < c.planeCount; ++i) {
            OutputBlock& block = BandBlockFor(c, i, c.planes[i].committed.bandIndex);
            bool data = false;
            for (int p : withData) data |= p == i;
            if (data) {
                const unsigned char record[3] = {0x00, 0x11, 0x80};
                for (unsigned char b : record) *block.cursor++ = b;
                AddBandBodyLength(block, 3);
                c.planes[i].committed.lineInBand = 0;
            } else {
                c.planes[i].committed.lineInBand = -1;
            }
        }
        FillBand(c);
    }
    // Emits the band and returns the chunks it added; moves to the next band.
    std::vector<Bytes> Emit() {
        OutputContext& c = context();
        TrimBlockChain(c.commandBlock);
        ResetChunks(*c.chunkPool);
        EXPECT_TRUE(ReserveOutput(c, EmitNeed(c, 1)));
        EmitBand(c, CommittedLine(c).bandIndex);
        ChunkList* list = nullptr;
        PublishChunks(*c.chunkPool, &list);
        std::vector<Bytes> chunks = kit::ChunkBytes(*list);
        for (int i = 0; i < c.planeCount; ++i) EmptyBandBlock(c.planes[i].bandBlock);
        return chunks;
    }
};

const Bytes kEmpty{0x1B, 0x28, 0x46, 0x00, 0x00};

// A plane-set command carries its letter count, low byte first, and then the letters. The band
// chunks follow in letter order, and a plane of the set without data still sends an empty band.
// For entry A, data in plane 0 gives code 4 and four bands, the first with data; data in plane 3
// alone gives code 1 and a single band.
TEST(BandEmission, PlaneSetCodeAndChunksByPlanesWithData) {
    struct Case {
        const char* what;
        char entry;
        std::vector<int> withData;
        int16_t code;
        Bytes planeSet;                // empty: none sent
        std::vector<bool> sentBlank;   // per sent band chunk: empty band?
    };
    const Case cases[] = {
        {"layout 1, K alone", 'A', {3}, 1, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}, {false}},
        {"layout 1, plane 0 alone", 'A', {0}, 4, {0x1B, 0x28, 0x4C, 0x04, 0x00, 0x43, 0x4D, 0x59, 0x4B},
         {false, true, true, true}},
        {"layout 4, K and k", 'G', {3, 4}, 3, {0x1B, 0x28, 0x4C, 0x02, 0x00, 0x4B, 0x6B}, {false, false}},
        {"layout 4, k then C", 'G', {0, 4}, 4, {0x1B, 0x28, 0x4C, 0x05, 0x00, 'C', 'M', 'Y', 'K', 'k'},
         {false, true, true, true, false}},
        {"layout 3, k alone", 'H', {3}, 2, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x6B}, {false}},
        {"layout 6, plane 3 alone", 'N', {3}, 2, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x6B}, {false}},
        {"layout 6, plane 8 alone", 'N', {8}, 4,
         {0x1B, 0x28, 0x4C, 0x0A, 0x00, 'C', 'M', 'Y', 'k', 'H', 0xC3, 0xCD, 0xD9, 0xEB, 0xC8},
         {true, true, true, true, true, true, true, true, false, true}},
        {"layout 2, K", 'D', {0}, 1, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page page(c.entry);
        page.Band(c.withData);
        const std::vector<Bytes> chunks = page.Emit();
        // Stops the test on a wrong count, because the loop below indexes the chunks without a
        // check.
        ASSERT_EQ(chunks.size(), 1 + c.sentBlank.size());
        EXPECT_EQ(chunks[0], c.planeSet);
        for (std::size_t i = 0; i < c.sentBlank.size(); ++i) {
            EXPECT_EQ(chunks[1 + i] == kEmpty, c.sentBlank[i]) << i;
        }
        EXPECT_EQ(page.context().lastPlaneSet, c.code);
        // The same code again: no plane-set command.
        page.Band(c.withData);
        // One chunk fewer than the first time, since the context remembers the last code: entry A
        // with plane 0 sends 5 chunks, then 4. This needs the same Page for both bands.
        EXPECT_EQ(page.Emit().size(), c.sentBlank.size());
    }
}

TEST(BandEmission, BlankBandsAreCountedAndSentAsSkips) {
    struct Case {
        int32_t pendingBefore;
        std::vector<Bytes> skips;
    };
    // The count in a skip is high byte first, unlike the length before it. One command carries at
    // most 7F FF, so 40000 is split into 32767 and 7233, which is 1C 41.
    const Case cases[] = {
        {3, {{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x03}}},
        {40000, {{0x1B, 0x28, 0x65, 0x02, 0x00, 0x7F, 0xFF}, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x1C, 0x41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pendingBefore);
        Page page('A');
        page.Band({});
        // A blank band sends nothing, not even a plane set; it only raises pendingSkip, and
        // lastPlaneSet stays 0.
        EXPECT_TRUE(page.Emit().empty());
        EXPECT_EQ(page.context().pendingSkip, 1);
        EXPECT_EQ(page.context().lastPlaneSet, 0);
        // A band body of exactly one blank record a line counts as blank too.
        EXPECT_EQ(BandBodyLength(page.context().planes[0].bandBlock), 0);
        // Overwrites the 1 left by the blank band, so the expected skips add up to pendingBefore
        // exactly.
        page.context().pendingSkip = c.pendingBefore;
        page.Band({3});
        const std::vector<Bytes> chunks = page.Emit();
        // The two extra chunks are the plane set and the single band that entry A sends for data
        // in plane 3. The skips come before both.
        ASSERT_EQ(chunks.size(), c.skips.size() + 2);
        for (std::size_t i = 0; i < c.skips.size(); ++i) EXPECT_EQ(chunks[i], c.skips[i]);
        EXPECT_EQ(page.context().pendingSkip, 0);
    }
}

TEST(BandEmission, EmitBandsUpToLeavesTheCommittedBand) {
    Page page('A');
    page.context().planes[0].committed.bandIndex = 4;
    // All four planes are put in the same band, as they share one position on the page.
    for (int i = 1; i < 4; ++i) page.context().planes[i].committed.bandIndex = 4;
    // Limits of 4 and 2 do not reach past band 4, so nothing is emitted or counted. The limit of 5
    // below takes in band 4, which is blank and adds one to the skip.
    EmitBandsUpTo(page.context(), 4, 4);
    EmitBandsUpTo(page.context(), 4, 2);
    EXPECT_EQ(page.context().pendingSkip, 0);
    page.Band({});
    EmitBandsUpTo(page.context(), 4, 5);
    EXPECT_EQ(page.context().pendingSkip, 1);
    // Emitting does not advance the planes; their band index still has to be moved by whoever
    // commits the next band.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page.context().planes[i].committed.bandIndex, 4);
}

}  // namespace
}  // namespace inkband::test
