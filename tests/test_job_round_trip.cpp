// Whole jobs through the exported names, decoded again: for random pages of
// every mode entry, both job kinds, several pages a job, gaps between lines
// and bands (a first line far down the page, skips beyond 32,767 and 65,535
// bands), blank and dense planes, the stream obeys every rule of the wire
// format and carries exactly the planes that were given; and the same jobs
// give the same calls and stream bytes whatever kernels the context runs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decoder/stream_decoder.h"
#include "encode/kernel_table.h"
#include "kit/entry_points.h"
#include "kit/module_job.h"
#include "kit/settings.h"
#include "support/encode_fixtures.h"
#include "support/guarded_buffer.h"
#include "support/page_model.h"

namespace inkband::test {
using namespace kit;
namespace {

struct JobCase {
    ModeInfo mode;
    bool formFeed;
    int width;
    std::vector<PixelPage> pages;
};

JobCase RandomJob(std::mt19937& random, char entry, bool formFeed) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    JobCase job{DescribeMode(entry), formFeed, 1 + below(below(8) == 0 ? 2000 : 120), {}};
    const int pages = 1 + below(3);
    for (int p = 0; p < pages; ++p) {
        int32_t first = 0;
        switch (below(8)) {
            case 0: first = job.mode.linesPerBand * (32767 + below(3)) + below(job.mode.linesPerBand); break;
            case 1: first = job.mode.linesPerBand * (65535 + below(40000)); break;
            case 2: first = below(200); break;
            case 3: first = below(job.mode.linesPerBand); break;
            default: first = 0; break;
        }
        const int lines = below(5) == 0 ? 0 : 1 + below(40);
        job.pages.push_back(RandomPage(job.mode, random, job.width, first, lines, formFeed));
    }
    return job;
}

void CheckRoundTrip(const JobCase& job, uint32_t seed) {
    const JobSettings settings = MakeSettings(ChoiceForEntry(job.mode.entry), static_cast<int16_t>(job.width),
                                              job.formFeed ? 1 : 0);
    std::vector<test::PageInput> pages;
    for (const PixelPage& page : job.pages) pages.push_back(ToCallerPage(job.mode, page));
    const test::JobOutcome outcome = test::RunGuardedJob(settings, pages);
    ASSERT_EQ(outcome.status, 0) << outcome.failedCall << " seed " << seed;
    const decoder::StreamDecode decoded =
        decoder::DecodeStream(outcome.stream.data(), outcome.stream.size(), outcome.pageStarts);
    ASSERT_TRUE(decoded.ok) << decoded.error << " seed " << seed;
    ASSERT_EQ(decoded.pages.size(), job.pages.size()) << "seed " << seed;
    EXPECT_EQ(decoded.stats.linesPerBand == 0 ? job.mode.linesPerBand : decoded.stats.linesPerBand,
              job.mode.linesPerBand);
    for (std::size_t p = 0; p < job.pages.size(); ++p) {
        const PlaneRasters expected = ExpectedRasters(job.mode, job.pages[p], job.formFeed);
        const PlaneRasters got = Nonempty(decoded.pages[p].planes);
        ASSERT_EQ(got, expected) << "entry " << job.mode.entry << " page " << p << " seed " << seed;
    }
    // A standard job sends a job header per page and never a form feed.
    if (!job.formFeed) {
        EXPECT_EQ(decoded.stats.formFeeds, 0);
        EXPECT_EQ(decoded.stats.jobHeaders, static_cast<int64_t>(job.pages.size()));
    }
}

TEST(JobRoundTrip, RandomJobsOfEveryEntryAndKind) {
    const uint32_t baseSeed = 20261216;
    int jobs = 0;
    for (int round = 0; round < 40; ++round) {
        for (char entry = 'A'; entry <= 'N'; ++entry) {
            for (bool formFeed : {false, true}) {
                const uint32_t seed = baseSeed + static_cast<uint32_t>(jobs);
                std::mt19937 random(seed);
                CheckRoundTrip(RandomJob(random, entry, formFeed), seed);
                if (HasFatalFailure()) return;
                ++jobs;
            }
        }
    }
    EXPECT_GE(jobs, 1000);
}

// ------------------------------------------------------- kernel levels --

// OutputOpen, then the context set to run the kernels of gKernelsForJobs.
const KernelSet* gKernelsForJobs = &kPlainKernels;
int16_t OpenWithKernels(OutputContext** handle) {
    const int16_t status = OutputOpen(handle);
    if (status == OUTPUT_STATUS_OPENED) (*handle)->speed.kernels = gKernelsForJobs;
    return status;
}

// A job's calls (each call, its status, its chunks' lengths and bytes) with
// the kernels of row `kernels`; each plane line sits in a buffer that ends at a
// guard page, or, every other line, starts at one.
struct JobCalls {
    std::vector<int64_t> calls;  // call, status, then per chunk its length
    std::vector<unsigned char> stream;
    std::string failure;
    bool operator==(const JobCalls&) const = default;
};

JobCalls RunWith(const JobSettings& settings, const std::vector<test::PageInput>& pages, const KernelSet& kernels) {
    gKernelsForJobs = &kernels;
    kit::EntryPoints entry = kit::LinkedEntryPoints();
    entry.open = &OpenWithKernels;
    JobCalls record;
    kit::ModuleJob job;
    job.observe = [&](const kit::CallReport& report) {
        record.calls.push_back(static_cast<int64_t>(report.call));
        record.calls.push_back(report.status);
        if (report.chunks == nullptr) return;
        for (int i = 0; i < report.chunks->count; ++i) record.calls.push_back(report.chunks->chunks[i].length);
        kit::AppendChunks(*report.chunks, record.stream);
    };
    int count = 0;
    // Every other plane line starts at a guard page instead of ending at one.
    const auto produce = [&](const test::LineInput& input) {
        RasterLine line{};
        line.lineNumber = input.lineNumber;
        std::vector<test::GuardedBuffer> buffers;
        for (std::size_t i = 0; i < input.planes.size() && i < 5; ++i) {
            const test::PlaneBytes& plane = input.planes[i];
            line.planes[i] = PlaneLine{nullptr, plane.pixelCount, plane.leadingBlank, plane.trailingBlank, 0};
            if (!plane.present) continue;
            buffers.push_back(test::AllocateGuarded(plane.bytes.data(), plane.bytes.size(),
                                                     ++count % 2 == 0 ? test::Guard::kBefore : test::Guard::kAfter));
            line.planes[i].data = buffers.back().bytes;
        }
        const bool ok = kit::ProduceLine(job, line);
        for (test::GuardedBuffer& buffer : buffers) test::ReleaseGuarded(buffer);
        return ok;
    };
    if (kit::OpenJob(job, entry, settings)) {
        for (const test::PageInput& page : pages) {
            if (!kit::StartPage(job, settings)) break;
            for (const test::LineInput& input : page.lines) {
                if (!produce(input)) break;
            }
            if (!kit::EndPage(job, page.pageLines)) break;
        }
        kit::FinishJob(job);
    }
    kit::CloseJob(job);
    record.failure = job.failure;
    return record;
}

// Random jobs of every mode entry and both kinds, with every kernel row this
// processor runs: the calls, their statuses and every chunk's bytes are
// those of the plain kernels.
TEST(JobRoundTrip, EveryKernelLevelGivesThePlainKernelsStream) {
    const uint32_t baseSeed = 7031;
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    int jobCount = 0;
    for (int round = 0; round < 20; ++round) {
        for (char entry = 'A'; entry <= 'N'; ++entry) {
            for (bool formFeed : {false, true}) {
                const uint32_t seed = baseSeed + static_cast<uint32_t>(jobCount++);
                std::mt19937 random(seed);
                JobCase job = RandomJob(random, entry, formFeed);
                // Wider lines, up to the widest.
                if (round < 2) {
                    job = JobCase{job.mode, formFeed, round == 0 ? 1 + static_cast<int>(random() % 4000) : 32767, {}};
                    job.pages.push_back(RandomPage(job.mode, random, job.width, 0, 12, formFeed));
                }
                const JobSettings settings = MakeSettings(ChoiceForEntry(entry), static_cast<int16_t>(job.width),
                                                          formFeed ? 1 : 0);
                std::vector<test::PageInput> pages;
                for (const PixelPage& page : job.pages) pages.push_back(ToCallerPage(job.mode, page));
                const JobCalls plain = RunWith(settings, pages, kPlainKernels);
                ASSERT_EQ(plain.failure, "") << "entry " << entry << " seed " << seed;
                for (std::size_t l = 1; l < rows.size(); ++l) {
                    ASSERT_TRUE(RunWith(settings, pages, *rows[l]) == plain)
                        << "entry " << entry << " seed " << seed << ", " << rows[l]->name << " kernels";
                }
            }
        }
    }
}

// The widest line in every layout: 32,767 pixels, data to the last pixel.
TEST(JobRoundTrip, WidestLines) {
    for (char entry : {'A', 'B', 'D', 'E', 'H', 'G', 'K', 'L', 'N'}) {
        SCOPED_TRACE(entry);
        JobCase job{DescribeMode(entry), false, 32767, {}};
        PixelPage page;
        for (int32_t n : {0, 1, 17}) {
            PixelLine line;
            line.lineNumber = n;
            for (int i = 0; i < job.mode.inputPlanes; ++i) {
                PixelPlane plane;
                plane.present = true;
                plane.levels.assign(32767, 0);
                const int levels = job.mode.levels[static_cast<std::size_t>(i)];
                for (int x = 0; x < 32767; x += 1 + n) plane.levels[static_cast<std::size_t>(x)] = static_cast<uint8_t>(1 + x % (levels - 1));
                plane.levels.back() = 1;
                line.planes.push_back(plane);
            }
            page.lines.push_back(line);
        }
        job.pages.push_back(page);
        CheckRoundTrip(job, 0);
    }
}

}  // namespace
}  // namespace inkband::test
