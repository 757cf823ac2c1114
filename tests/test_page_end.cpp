// Page end and completion: what a flush and a form feed send, what their
// completion empties or frees, and the call order of whole jobs.
#include <gtest/gtest.h>

#include <vector>

#include "core/band_block.h"
#include "kit/module_job.h"
#include "kit/settings.h"
#include "stream/commands.h"
#include "support/job_handle.h"
#include "support/job_runner.h"
#include "support/stream_bytes.h"

namespace inkband::test {
using namespace kit;
namespace {


// Drives small jobs from page setup through lines to a flush or a form feed, then checks the
// chunks sent and the state left behind. Line completes its own output, whereas End and FormFeed
// stop before the completion, so a test can inspect the job first and calls OutputCompleteThree
// itself when buffers are to be emptied or freed. The state number follows the call order: a
// form-feed job stands at 10 with no page open and at 11 with one, and reaches 19 once its final
// flush is completed.
struct Job : CheckedJob {
    explicit Job(char entry, int16_t formFeed = 0) : CheckedJob(entry, 16, formFeed) {}
    // A K-plane line (1-bit entries) or C-plane line (others), completed.
    void Line(int32_t lineNumber) {
        // Both plane kinds use exactly these two bytes: 16 pixels of one bit or 4 pixels of four
        // bits. The array is static because the line record holds a pointer to it.
        static unsigned char bytes[2] = {0x81, 0x18};
        RasterLine line{};
        line.lineNumber = lineNumber;
        const bool oneBit = context().planeLayout == 1;
        line.planes[oneBit ? 3 : 0] = {bytes, static_cast<int16_t>(oneBit ? 16 : 4), 0, 0, 0};
        ChunkList* list = nullptr;
        // A failed ASSERT_EQ returns from Line alone, so the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(OutputProduceThree(&handle, &line, &list), 0);
        ASSERT_EQ(OutputCompleteThree(&handle), 0);
    }
    std::vector<Bytes> End() { return Ended(false, 0); }
    std::vector<Bytes> FormFeed(int32_t pageLines) { return Ended(true, pageLines); }
    // ASSERT_EQ works only in a function returning void, hence EXPECT_EQ here; the null check then
    // keeps a refused call, which may leave no list, from being dereferenced.
    std::vector<Bytes> Ended(bool formFeed, int32_t pageLines) {
        ChunkList* list = nullptr;
        const int16_t status =
            formFeed ? OutputFormFeedThree(&handle, &list, pageLines) : OutputFlushThree(&handle, &list);
        EXPECT_EQ(status, 0);
        if (list == nullptr) return {};
        return kit::ChunkBytes(*list);
    }
};

TEST(PageEnd, StandardFlush) {
    {
        SCOPED_TRACE("a page without lines: the job header alone, band 0 counted as skipped");
        Job job('A');
        ASSERT_EQ(job.InitPart(), 0);
        EXPECT_EQ(job.End(), std::vector<Bytes>{kHeader8});
        EXPECT_EQ(job.context().pendingSkip, 1);
        EXPECT_EQ(job.context().produceKind, kProduceFlush);
    }
    {
        SCOPED_TRACE("last line 13 at 8 lines a band: band 1 filled to 8 records and sent, no header");
        Job job('A');
        ASSERT_EQ(job.InitPart(), 0);
        job.Line(13);
        job.Line(14);
        const std::vector<Bytes> chunks = job.End();
        ASSERT_EQ(chunks.size(), 3u);  // skip over band 0, plane set, K band
        EXPECT_EQ(chunks[0], (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}));
        const Bytes& band = chunks[2];
        // The 5-byte band header comes first, then 5 one-byte blanks, two 4-byte line records and
        // 1 closing blank. The body is 5 + 8 + 1 = 14 bytes, which the length byte at index 3 must
        // repeat.
        ASSERT_EQ(band.size(), 5u + 5 + 4 + 4 + 1);
        EXPECT_EQ(band[3], 14);  // five blank records, two lines of 4, one blank
        EXPECT_EQ(band.back(), 0x80);
        for (const Bytes& chunk : chunks) EXPECT_NE(chunk, Bytes{kFormFeed});
    }
}

TEST(PageEnd, FlushCompletionFreesThePageAndTheNextPageStartsAfresh) {
    Job job('H');
    ASSERT_EQ(job.InitPart(), 0);
    job.Line(0);
    job.End();
    ASSERT_EQ(OutputCompleteThree(&job.handle), 0);
    EXPECT_EQ(job.state(), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(job.context().planes[i].bandBlock.base, nullptr);
        EXPECT_EQ(job.context().staging[i].base, nullptr);
        EXPECT_EQ(job.context().lineBuffers[i], nullptr);
    }
    RasterLine line{};
    ChunkList* list = nullptr;
    // With the page closed, a line is refused until InitPart has run again.
    EXPECT_EQ(OutputProduceThree(&job.handle, &line, &list), OUTPUT_STATUS_OUT_OF_ORDER);
    ASSERT_EQ(job.InitPart(), 0);
    EXPECT_EQ(job.context().headerState, 0);
    EXPECT_NE(job.context().planes[0].bandBlock.base, nullptr);
}

TEST(PageEnd, FormFeedSendsTheLastBandOnlyWithinThePage) {
    struct Case {
        const char* what;
        int32_t lastLine;
        int32_t pageLines;
        bool bandSent;
    };
    const Case cases[] = {
        {"band 4 within 100 lines", 70, 100, true},
        {"band 6 past 96 whole lines", 97, 100, false},
        {"band 0 of an exact page", 15, 16, true},
        {"negative page length", 3, -16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job('H', 1);
        ASSERT_EQ(job.InitPart(), 0);
        job.Line(c.lastLine);
        const std::vector<Bytes> chunks = job.FormFeed(c.pageLines);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks[0], kHeader16) << "every form feed sends a job header";
        // The skip over the bands above the line, the plane set, four bands.
        EXPECT_EQ(chunks.size(), c.bandSent ? (c.lastLine >= 16 ? 7u : 6u) : 1u);
        for (const Bytes& chunk : chunks) EXPECT_NE(chunk, Bytes{kFormFeed});
        EXPECT_EQ(job.context().produceKind, kProduceFormFeed);
        ASSERT_EQ(OutputCompleteThree(&job.handle), 0);
        EXPECT_EQ(job.state(), 10);
        // A sent band is emptied; the buffers stay for the next page.
        EXPECT_EQ(BandBodyLength(job.context().planes[0].bandBlock) == 0, c.bandSent);
        // A band that was not sent still has its body after the completion; the next page setup
        // must discard it, or its lines would run into the new page.
        ASSERT_EQ(job.InitPart(), 0);
        EXPECT_EQ(BandBodyLength(job.context().planes[0].bandBlock), 0);
    }
}

TEST(PageEnd, FormFeedJobFlush) {
    {
        SCOPED_TRACE("after pages: an empty list, then the buffers are freed and the job is over");
        Job job('A', 1);
        ASSERT_EQ(job.InitPart(), 0);
        job.Line(0);
        job.FormFeed(8);
        // The form feed has to be completed before the flush: this takes the state from 11 back to
        // 10, and a flush at 11 is refused.
        ASSERT_EQ(OutputCompleteThree(&job.handle), 0);
        ChunkList* list = nullptr;
        EXPECT_EQ(OutputFlushThree(&job.handle, &list), 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, 0);
        ASSERT_EQ(OutputCompleteThree(&job.handle), 0);
        EXPECT_EQ(job.state(), 19);
        EXPECT_EQ(job.context().planes[0].bandBlock.base, nullptr);
        RasterLine line{};
        EXPECT_EQ(job.InitPart(), OUTPUT_STATUS_OUT_OF_ORDER);
        EXPECT_EQ(OutputProduceThree(&job.handle, &line, &list), OUTPUT_STATUS_OUT_OF_ORDER);
        EXPECT_EQ(OutputFlushThree(&job.handle, &list), OUTPUT_STATUS_OUT_OF_ORDER);
    }
    {
        SCOPED_TRACE("no page set up: the job header, then the form feed byte");
        Job job('A', 1);
        // The state is 10 here as well, yet this flush is not empty, because no page has sent the
        // job header.
        EXPECT_EQ(job.End(), (std::vector<Bytes>{kHeader8, Bytes{kFormFeed}}));
    }
    {
        SCOPED_TRACE("a flush while a page is open is out of order");
        Job job('A', 1);
        ASSERT_EQ(job.InitPart(), 0);
        ChunkList* list = nullptr;
        EXPECT_EQ(OutputFlushThree(&job.handle, &list), OUTPUT_STATUS_OUT_OF_ORDER);
        // The null list pointer is refused as a bad argument, and neither refused call moves the
        // state from 11.
        EXPECT_EQ(OutputFormFeedThree(&job.handle, nullptr, 8), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(job.state(), 11);
    }
}

TEST(Completion, NewBandMovesTheStagedStartIntoTheBandBlock) {
    Job job('A');
    ASSERT_EQ(job.InitPart(), 0);
    job.Line(2);
    static unsigned char bytes[1] = {0x81};
    RasterLine line{};
    line.lineNumber = 11;
    line.planes[3] = {bytes, 8, 0, 0, 0};
    ChunkList* list = nullptr;
    // Produce is called directly because Line would complete at once, and the staged bytes can be
    // seen only between the two calls.
    ASSERT_EQ(OutputProduceThree(&job.handle, &line, &list), 0);
    const OutputBlock& staging = job.context().staging[3];
    // A copy is needed, since the completion resets the staging block to an empty band header.
    const Bytes staged(staging.base, staging.base + staging.used);
    EXPECT_EQ(staged, (Bytes{0x1B, 0x28, 0x46, 0x06, 0x00, 0x80, 0x80, 0x80, 0x00, 0x81, 0x80}));
    unsigned char* headBuffer = job.context().commandBlock.base;
    ASSERT_EQ(OutputCompleteThree(&job.handle), 0);
    const OutputBlock& band = job.context().planes[3].bandBlock;
    EXPECT_EQ(Bytes(band.base, band.cursor), staged);
    EXPECT_EQ(Bytes(staging.base, staging.base + 5), (Bytes{0x1B, 0x28, 0x46, 0x00, 0x00}));
    EXPECT_EQ(staging.used, 5);
    EXPECT_EQ(job.context().planes[3].committed.bandIndex, 1);
    EXPECT_EQ(job.context().commandBlock.base, headBuffer);
    EXPECT_EQ(job.context().commandBlock.next, nullptr);
    EXPECT_EQ(job.context().commandBlock.cursor, headBuffer);
}

}  // namespace
}  // namespace inkband::test
