// Memory running out anywhere in a job: every allocation of a whole job of
// each plane layout fails in turn. The failing call reports it and changes
// nothing; retried once memory is back it goes on, and the job's stream is
// the same as without the failure, with nothing leaked.
#include <gtest/gtest.h>

#include <random>

#include "decoder/stream_decoder.h"
#include "kit/settings.h"
#include "platform/allocation_hooks.h"
#include "support/page_model.h"

namespace inkband::test {
using namespace kit;
namespace {

bool MemoryIsBack(void* retries) {
    ++*static_cast<int*>(retries);
    hooks::StopFailingAllocations();
    return true;
}

TEST(JobMemory, EveryAllocationOfAJobFailsInTurn) {
    for (char entry : {'A', 'D', 'H', 'G', 'K', 'N'}) {
        for (bool formFeed : {false, true}) {
            SCOPED_TRACE(testing::Message() << entry << (formFeed ? " form feed" : " standard"));
            const ModeInfo mode = DescribeMode(entry);
            std::mt19937 random(static_cast<uint32_t>(entry) * 2 + formFeed);
            // Two pages with skips, band changes and plane-set changes: every
            // kind of command block is taken.
            std::vector<test::PageInput> pages;
            for (int32_t first : {0, 40000 * mode.linesPerBand}) {
                PixelPage page = RandomPage(mode, random, 40, first, 12, formFeed);
                page.pageLines = page.lines.back().lineNumber + mode.linesPerBand;
                pages.push_back(ToCallerPage(mode, page));
            }
            const JobSettings settings = MakeSettings(ChoiceForEntry(entry), 40, formFeed ? 1 : 0);

            hooks::FailAllocation(-1);
            const long live = hooks::LiveAllocations();
            const test::JobOutcome baseline = test::RunGuardedJob(settings, pages);
            const long allocations = hooks::AllocationsMade();
            ASSERT_EQ(baseline.status, 0) << baseline.failedCall;
            ASSERT_TRUE(decoder::DecodeStream(baseline.stream.data(), baseline.stream.size(), baseline.pageStarts).ok);
            // Beyond the context (six allocations) and the page buffers (three
            // per plane and page set up), command blocks are allocated while
            // lines are produced, so those allocations fail in turn too.
            const long setUp = 6 + (formFeed ? 1 : 2) * 3 * mode.outputPlanes;
            ASSERT_GT(allocations, setUp);

            for (long failing = 0; failing < allocations; ++failing) {
                SCOPED_TRACE(failing);
                int retries = 0;
                hooks::FailAllocation(failing);
                const test::JobOutcome outcome = test::RunGuardedJob(settings, pages, MemoryIsBack, &retries);
                hooks::StopFailingAllocations();
                ASSERT_EQ(outcome.status, 0) << outcome.failedCall;
                EXPECT_EQ(retries, 1);
                EXPECT_EQ(outcome.stream, baseline.stream);
                EXPECT_EQ(hooks::LiveAllocations(), live);
            }
        }
    }
}

}  // namespace
}  // namespace inkband::test
