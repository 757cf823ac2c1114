// Page setup: planes, bit depths, packing and buffers per mode entry; the
// records it refuses; memory failures; the kept buffers of form-feed pages.
#include <gtest/gtest.h>

#include <vector>

#include "core/band_block.h"
#include "kit/settings.h"
#include "setup/mode_table.h"
#include "setup/page_setup.h"
#include "support/job_handle.h"

namespace inkband::test {
using namespace kit;
namespace {

using Bytes = std::vector<unsigned char>;

// Sets up pages and compares the resulting context with tables of expected values. CheckedJob
// carries the job's own settings, while a direct OutputInitPart call passes a page record that may
// differ from them, which is how refusals are provoked. The allocation hooks count live
// allocations and make chosen ones fail, which shows whether a setup gave back or reused its
// buffers. Tests of later form-feed pages set the sequence state to 10 by hand, so they need not
// send a page first.
const Bytes kEmptyBand{0x1B, 0x28, 0x46, 0x00, 0x00};

// Takes the bytes from base up to the write cursor, so unused capacity is left out of comparisons.
Bytes Filled(const OutputBlock& block) { return Bytes(block.base, block.cursor); }

TEST(PageSetup, PlanesBitDepthsAndPackingPerEntry) {
    struct Case {
        char entry;
        int16_t planeCount, inputPlaneCount, linesPerBand, splitVariant;
        std::vector<int16_t> shifts;      // input planes
        std::vector<int16_t> ternary;     // input planes
        std::vector<int16_t> outShifts;   // ten-plane layout only
    };
    const std::vector<int16_t> tenOut{1, 1, 2, 2, 1, 1, 1, 2, 2, 1};
    // A shift gives the pixels per byte as 1 << shift: shift 3 is 8 pixels of one bit, shift 2 is
    // 4 pixels of two bits, shift 1 is 2 pixels of four bits. Entries L and N take five input
    // planes but produce ten, and differ here only in their split variant.
    const Case cases[] = {
        {'A', 4, 4, 8, 0, {3, 3, 3, 3}, {0, 0, 0, 0}, {}},
        {'B', 4, 4, 16, 0, {2, 2, 3, 2}, {1, 1, 0, 1}, {}},
        {'C', 4, 4, 16, 0, {1, 1, 2, 2}, {0, 0, 0, 1}, {}},
        {'D', 1, 1, 8, 0, {3}, {0}, {}},
        {'E', 1, 1, 16, 0, {2}, {1}, {}},
        {'G', 5, 5, 16, 0, {2, 2, 3, 2, 2}, {1, 1, 0, 1, 1}, {}},
        {'H', 4, 4, 16, 0, {1, 1, 2, 2}, {0, 0, 0, 0}, {}},
        {'K', 5, 5, 16, 0, {1, 1, 2, 2, 1}, {0, 0, 0, 0, 0}, {}},
        {'L', 10, 5, 16, 2, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, tenOut},
        {'N', 10, 5, 16, 1, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, tenOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CheckedJob job(c.entry);
        ASSERT_EQ(job.InitPart(), OUTPUT_STATUS_OK);
        EXPECT_EQ(job.state(), 3);
        const OutputContext& context = job.context();
        EXPECT_EQ(context.planeCount, c.planeCount);
        EXPECT_EQ(context.inputPlaneCount, c.inputPlaneCount);
        EXPECT_EQ(context.linesPerBand, c.linesPerBand);
        EXPECT_EQ(context.splitVariant, c.splitVariant);
        EXPECT_EQ(context.planeBlockCount, 1);
        // Shift and packing are checked for input planes only; with L and N these are 5 of the 10
        // planes, while the buffers further down are checked for all 10.
        for (int i = 0; i < c.inputPlaneCount; ++i) {
            EXPECT_EQ(context.planes[i].shift, c.shifts[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(context.planes[i].ternaryPacked, c.ternary[static_cast<std::size_t>(i)]) << i;
        }
        // The list is empty for the other layouts, so the loop then checks nothing.
        for (std::size_t j = 0; j < c.outShifts.size(); ++j) EXPECT_EQ(context.planes[j].outShift, c.outShifts[j]);
        for (int i = 0; i < c.planeCount; ++i) {
            const PlaneState& plane = context.planes[i];
            EXPECT_EQ(Filled(plane.bandBlock), kEmptyBand);
            EXPECT_EQ(plane.bandBlock.capacity, kBandBlockBytes);
            EXPECT_EQ(plane.bandBlock.next, nullptr);
            EXPECT_EQ(Filled(context.staging[i]), kEmptyBand);
            EXPECT_EQ(context.staging[i].capacity, kBandBlockBytes);
            // The staging block also counts its bytes in used, which must agree with the 5-byte
            // empty band header already written.
            EXPECT_EQ(context.staging[i].used, 5);
            EXPECT_NE(context.lineBuffers[i], nullptr);
            // The value -1 means that no line of the band has been taken yet; 0 would stand for
            // the band's first line.
            EXPECT_EQ(plane.committed.lineInBand, -1);
            EXPECT_EQ(plane.current.lineInBand, -1);
            EXPECT_EQ(plane.committed.blankState, kLineBlank);
        }
        EXPECT_EQ(context.produceKind, 0);
        EXPECT_EQ(context.headerState, 0);
        EXPECT_EQ(context.lastPlaneSet, 0);
        EXPECT_EQ(context.pendingSkip, 0);
    }
}

// The size is the pixel data rounded up to whole bytes, plus one byte. At shift 2, 1001 pixels
// need 251 bytes (1001 / 4 rounded up), giving 252; at shift 3, 4800 pixels need 600, giving 601.
// A width of zero therefore still yields one byte.
TEST(PageSetup, LineBufferSizes) {
    EXPECT_EQ(LineBufferBytes(3, 4800), 601);  // 1 bit per pixel
    EXPECT_EQ(LineBufferBytes(1, 1000), 501);  // 4 bits
    EXPECT_EQ(LineBufferBytes(2, 1000), 251);  // 2 bits
    EXPECT_EQ(LineBufferBytes(2, 1001), 252);
    EXPECT_EQ(LineBufferBytes(3, 0), 1);
    EXPECT_EQ(LineBufferBytes(1, 32767), 16385);
}

// Records that would break the job later are refused with nothing
// allocated and the call order where it was.
TEST(PageSetup, RefusesRecordsThatWouldBreakTheJob) {
    struct Case {
        const char* what;
        char jobEntry;
        int16_t jobFormFeed;
        ModeChoice pageChoice;
        int16_t pageLineWidth;
        int16_t pageFormFeed;
    };
    // The form-feed flag of a page must equal that of its job, so a mismatch is tried in both
    // directions.
    const Case cases[] = {
        {"empty entry", 'A', 0, {0, 0, 0, 1, 0, 0}, 64, 0},
        {"unlisted field", 'A', 0, {0, 0, 15, 2, 0, 0}, 64, 0},
        {"form-feed flag in a standard job", 'A', 0, ChoiceForEntry('A'), 64, 1},
        {"standard flag in a form-feed job", 'A', 1, ChoiceForEntry('A'), 64, 0},
        {"negative line width", 'A', 0, ChoiceForEntry('A'), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckedJob job(c.jobEntry, 64, c.jobFormFeed);
        const int16_t stateBefore = job.state();
        // Taken after the job is constructed, so the job's own allocations do not count as leaks
        // of the page setup.
        const long live = hooks::LiveAllocations();
        const JobSettings page = MakeSettings(c.pageChoice, c.pageLineWidth, c.pageFormFeed);
        EXPECT_EQ(OutputInitPart(&job.handle, &page), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(job.state(), stateBefore);
        EXPECT_EQ(hooks::LiveAllocations(), live);
        EXPECT_EQ(job.context().planeBlockCount, 0);
    }
    CheckedJob job('A');
    EXPECT_EQ(OutputInitPart(&job.handle, nullptr), OUTPUT_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(job.state(), 2);
}

// Every allocation of a page setup fails in turn, for every layout: -108,
// nothing kept, the call order unchanged; once memory returns the same call
// succeeds, and closing leaks nothing.
TEST(PageSetup, EachAllocationFailureCanBeRetried) {
    for (char entry : {'A', 'D', 'H', 'G', 'K', 'N'}) {
        for (int16_t formFeed : {int16_t{0}, int16_t{1}}) {
            SCOPED_TRACE(testing::Message() << entry << " form feed " << formFeed);
            long allocations = 0;
            {
                // The probe runs one successful setup to learn how many allocations there are to
                // fail. Its block ends before the failing runs begin, so the probe is closed by
                // then.
                CheckedJob probe(entry, 1000, formFeed);
                hooks::FailAllocation(-1);
                ASSERT_EQ(probe.InitPart(), OUTPUT_STATUS_OK);
                allocations = hooks::AllocationsMade();
            }
            const int planes = LayoutOf(NonEmptyMode(ComputeModeIndex(MakeSettings(ChoiceForEntry(entry))))->planeLayout)
                                   .planeCount;
            // Entry D with one plane needs 3 allocations, A with four needs 12 and N with ten
            // needs 30. A buffer added to page setup changes this count.
            EXPECT_EQ(allocations, 3 * planes) << "a line buffer, a band block and a staging block per plane";
            // The index counts from zero: 0 fails the very first allocation, and allocations - 1
            // fails the last, when all the others are already held and must be given back.
            for (long failing = 0; failing < allocations; ++failing) {
                SCOPED_TRACE(failing);
                CheckedJob job(entry, 1000, formFeed);
                const int16_t stateBefore = job.state();
                const long live = hooks::LiveAllocations();
                hooks::FailAllocation(failing);
                EXPECT_EQ(job.InitPart(), OUTPUT_STATUS_NO_MEMORY);
                EXPECT_EQ(job.state(), stateBefore);
                EXPECT_EQ(hooks::LiveAllocations(), live);
                EXPECT_EQ(job.context().planeBlockCount, 0);
                // Failing has to be switched off before the retry on the same job, which proves
                // that the refused call left it usable.
                hooks::StopFailingAllocations();
                EXPECT_EQ(job.InitPart(), OUTPUT_STATUS_OK);
                // One step forward in either kind of job: from 2 to 3 in a standard job, from 10
                // to 11 in a form-feed job.
                EXPECT_EQ(job.state(), stateBefore + 1);
            }
        }
    }
}

// A later page of a form-feed job takes over the first page's buffers: it
// allocates nothing, starts from empty band blocks and fresh positions, and
// keeps the header and plane-set state.
TEST(PageSetup, LaterFormFeedPageReusesTheBuffers) {
    CheckedJob job('H', 1000, 1);
    ASSERT_EQ(job.InitPart(), OUTPUT_STATUS_OK);
    OutputContext& context = job.context();
    // What a page and its form feed may leave behind.
    for (int i = 0; i < context.planeCount; ++i) {
        OutputBlock& band = context.planes[i].bandBlock;
        for (int k = 0; k < 3; ++k) {
            *band.cursor++ = 0x80;
            // The body length is kept in the band header, so it has to grow along with the cursor
            // for the leftover band to be consistent.
            AddBandBodyLength(band, 1);
        }
        context.planes[i].committed.bandIndex = 7;
        context.planes[i].committed.lineInBand = 3;
        context.planes[i].current = context.planes[i].committed;
    }
    // Non-zero values make it visible which fields the next setup clears and which it keeps.
    context.headerState = 2;
    context.lastPlaneSet = 4;
    context.pendingSkip = 9;
    context.produceKind = kProduceFormFeed;
    unsigned char* bandBuffer = context.planes[0].bandBlock.base;
    job.context().sequence->state = 10;  // as after the form feed's completion

    const long live = hooks::LiveAllocations();
    hooks::FailAllocation(0, true);  // any allocation would fail the call
    ASSERT_EQ(job.InitPart(), OUTPUT_STATUS_OK);
    hooks::StopFailingAllocations();
    EXPECT_EQ(hooks::LiveAllocations(), live);
    EXPECT_EQ(job.state(), 11);
    // The same address shows that the block was taken over, not replaced by another one.
    EXPECT_EQ(context.planes[0].bandBlock.base, bandBuffer);
    for (int i = 0; i < context.planeCount; ++i) {
        EXPECT_EQ(Filled(context.planes[i].bandBlock), kEmptyBand) << i;
        EXPECT_EQ(context.planes[i].committed.lineInBand, -1);
        EXPECT_EQ(context.planes[i].committed.bandIndex, 0);
        EXPECT_EQ(context.planes[i].current.lineInBand, -1);
    }
    // Skipped bands belong to one page, so their count starts again, while the header and
    // plane-set state describe what the job has already sent and must survive.
    EXPECT_EQ(context.pendingSkip, 0);
    EXPECT_EQ(context.headerState, 2);
    EXPECT_EQ(context.lastPlaneSet, 4);
    EXPECT_EQ(context.produceKind, kProduceFormFeed);
}

TEST(PageSetup, LaterFormFeedPageMustFitTheKeptBuffers) {
    struct Case {
        const char* what;
        ModeChoice choice;
        int16_t lineWidth;
        int16_t status;
    };
    // One pixel more is already too wide: at four bits a pixel, 1001 pixels need 502 bytes and the
    // kept line buffer has 501. A narrower line fits. Another entry is refused even with the same
    // layout, and N would need ten planes where four are kept.
    const Case cases[] = {
        {"same entry, same width", ChoiceForEntry('H'), 1000, OUTPUT_STATUS_OK},
        {"same entry, narrower", ChoiceForEntry('H'), 10, OUTPUT_STATUS_OK},
        {"same entry, wider", ChoiceForEntry('H'), 1001, OUTPUT_STATUS_BAD_ARGUMENT},
        {"same layout, another entry", ChoiceForEntry('I'), 1000, OUTPUT_STATUS_BAD_ARGUMENT},
        {"another layout", ChoiceForEntry('N'), 1000, OUTPUT_STATUS_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckedJob job('H', 1000, 1);
        ASSERT_EQ(job.InitPart(), OUTPUT_STATUS_OK);
        job.context().sequence->state = 10;
        const JobSettings page = MakeSettings(c.choice, c.lineWidth, 1);
        EXPECT_EQ(OutputInitPart(&job.handle, &page), c.status);
        // A refused page leaves the state at 10, so a fitting one can still be set up.
        EXPECT_EQ(job.state(), c.status == OUTPUT_STATUS_OK ? 11 : 10);
        EXPECT_EQ(job.context().planeCount, 4);
    }
}

}  // namespace
}  // namespace inkband::test
