// One tiny job per plane layout whose stream is written out byte by byte:
// job header, plane-set commands, band commands with their records, raster
// skips. Each job runs standard and with form feeds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "kit/settings.h"
#include "support/job_runner.h"
#include "support/stream_bytes.h"

namespace inkband::test {
using namespace kit;
namespace {


test::PlaneBytes Plane(Bytes bytes, int16_t pixels, int16_t leading = 0, int16_t trailing = 0) {
    return {true, std::move(bytes), pixels, leading, trailing};
}
const test::PlaneBytes kNull{};

struct GoldenJob {
    const char* name;
    char entry;
    int16_t width;
    std::vector<test::LineInput> lines;
    int32_t pageLines;      // for the form-feed run
    Bytes beforeEnd;        // the stream up to the page end
    Bytes flushSends;       // what a standard job's flush sends
    Bytes formFeedSends;    // what the form feed sends after its job header
};

std::vector<GoldenJob> Jobs() {
    std::vector<GoldenJob> jobs;
    // Layout 1: four 1-bit planes C M Y K, 8 lines a band. Line 2 in C, line
    // 20 in K: band 0 goes out with all four planes when line 20 opens band
    // 2, then a skip over band 1; band 2 goes out with K alone.
    {
        const Bytes band0C = Cat({{0x80, 0x80}, {0x00, 0x00, 0x00, 0xF0, 0x80}, Repeat(0x80, 5)});
        const Bytes band2K = Cat({Repeat(0x80, 4), {0x00, 0x81, 0x80}, Repeat(0x80, 3)});
        const Bytes lastBand = Cat({{0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}, Band(band2K)});
        jobs.push_back({"layout 1",
                        'A',
                        16,
                        {{2, {Plane({0x00, 0xF0}, 16), kNull, kNull, kNull}},
                         {20, {kNull, kNull, kNull, Plane({0x81}, 8)}}},
                        24,
                        Cat({kHeader8, {0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'}, Band(band0C), kEmptyBand,
                             kEmptyBand, kEmptyBand, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}}),
                        lastBand,
                        lastBand});
    }
    // Layout 2: one 1-bit K plane. Band 1 holds only blank lines and is
    // never sent.
    {
        const Bytes band0 = Cat({{0x00, 0xFF, 0x80}, {0x02, 0x0F, 0x00, 0x0F, 0x80}, Repeat(0x80, 6)});
        jobs.push_back({"layout 2",
                        'D',
                        24,
                        {{0, {Plane({0xFF}, 8)}}, {1, {Plane({0x0F, 0x00, 0x0F}, 24)}}, {9, {kNull}}},
                        16,
                        Cat({kHeader8, {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B}, Band(band0)}),
                        {},
                        {}});
    }
    // Layout 3: C M Y k at 4, 4, 2, 2 bits, 16 lines a band. Y and k in band
    // 0 (code 4), k alone in band 2 (code 2) after a skip of one band.
    {
        const Bytes band0Y = Cat({{0x00, 0x1B, 0x80}, Repeat(0x80, 15)});
        const Bytes band0k = Cat({{0x00, 0x40, 0x80}, Repeat(0x80, 15)});
        const Bytes band2k = Cat({Repeat(0x80, 8), {0x00, 0x00, 0x00, 0x05, 0x80}, Repeat(0x80, 7)});
        const Bytes lastBand = Cat({{0x1B, 0x28, 0x4C, 0x01, 0x00, 0x6B}, Band(band2k)});
        jobs.push_back({"layout 3",
                        'H',
                        8,
                        {{0, {kNull, kNull, Plane({0x1B}, 4), Plane({0x40}, 4)}},
                         {40, {kNull, kNull, kNull, Plane({0x00, 0x05}, 8)}}},
                        48,
                        Cat({kHeader16, {0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'k'}, kEmptyBand, kEmptyBand,
                             Band(band0Y), Band(band0k), {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01}}),
                        lastBand,
                        lastBand});
    }
    // Layout 4: C M Y K k, 3-level planes packed five pixels to a byte. K
    // holds pixels 2 1 0 2 1 (packed 196 = C4), k pixel 4 at level 1 (packed
    // 01): code 3. Then Y alone, a 1-bit plane holding the byte 80: code 4.
    {
        const Bytes band0K = Cat({{0x00, 0xC4, 0x80}, Repeat(0x80, 15)});
        const Bytes band0k = Cat({{0x00, 0x01, 0x80}, Repeat(0x80, 15)});
        const Bytes band1Y = Cat({Repeat(0x80, 4), {0x00, 0x80, 0x80}, Repeat(0x80, 11)});
        const Bytes lastBand = Cat({{0x1B, 0x28, 0x4C, 0x05, 0x00, 'C', 'M', 'Y', 'K', 'k'}, kEmptyBand, kEmptyBand,
                                    Band(band1Y), kEmptyBand, kEmptyBand});
        jobs.push_back({"layout 4",
                        'G',
                        5,
                        {{0, {kNull, kNull, kNull, Plane({0x92, 0x40}, 5), Plane({0x00, 0x40}, 5, 4)}},
                         {20, {kNull, kNull, Plane({0x80}, 5), kNull, kNull}}},
                        40,
                        Cat({kHeader16, {0x1B, 0x28, 0x4C, 0x02, 0x00, 'K', 'k'}, Band(band0K), Band(band0k)}),
                        lastBand,
                        lastBand});
    }
    // Layout 5: C M Y k H. H and k in band 0 (code 4), a skip of five bands,
    // k alone in band 6 (code 2). A page of 100 lines ends inside band 6, so
    // the form feed does not send it.
    {
        const Bytes band0k = Cat({{0x80, 0x00, 0x50, 0x80}, Repeat(0x80, 14)});
        const Bytes band0H = Cat({{0x00, 0x77, 0x80, 0x80}, Repeat(0x80, 14)});
        const Bytes band6k = Cat({Repeat(0x80, 4), {0x00, 0x0C, 0x80}, Repeat(0x80, 11)});
        jobs.push_back({"layout 5",
                        'K',
                        2,
                        {{0, {kNull, kNull, kNull, kNull, Plane({0x77}, 2)}},
                         {1, {kNull, kNull, kNull, Plane({0x50}, 2), kNull}},
                         {100, {kNull, kNull, kNull, Plane({0x0C}, 2), kNull}}},
                        100,
                        Cat({kHeader16, {0x1B, 0x28, 0x4C, 0x05, 0x00, 'C', 'M', 'Y', 'k', 'H'}, kEmptyBand, kEmptyBand,
                             kEmptyBand, Band(band0k), Band(band0H), {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x05}}),
                        Cat({{0x1B, 0x28, 0x4C, 0x01, 0x00, 0x6B}, Band(band6k)}),
                        {}});
    }
    // Layout 6: five 4-bit input planes become ten. C levels 7 2 0 9 give
    // codes 4 1 0 9 (plane 0) and 9 1 0 11 (plane 5); Y with the same levels
    // gives 3 2 0 0 (plane 2, 2 bits) and 3 0 0 0 (plane 7). Both bands have
    // code 4, so the second gets no plane-set command.
    {
        const Bytes band0p0 = Cat({{0x01, 0x41, 0x09, 0x80}, Repeat(0x80, 15)});
        const Bytes band0p5 = Cat({{0x01, 0x91, 0x0B, 0x80}, Repeat(0x80, 15)});
        const Bytes band1p2 = Cat({{0x80, 0x00, 0xE0, 0x80}, Repeat(0x80, 14)});
        const Bytes band1p7 = Cat({{0x80, 0x00, 0xC0, 0x80}, Repeat(0x80, 14)});
        const Bytes lastBand = Cat({kEmptyBand, kEmptyBand, Band(band1p2), kEmptyBand, kEmptyBand, kEmptyBand,
                                    kEmptyBand, Band(band1p7), kEmptyBand, kEmptyBand});
        jobs.push_back({"layout 6",
                        'N',
                        4,
                        {{0, {Plane({0x72, 0x09}, 4), kNull, kNull, kNull, kNull}},
                         {17, {kNull, kNull, Plane({0x72, 0x09}, 4), kNull, kNull}}},
                        32,
                        Cat({kHeader16,
                             {0x1B, 0x28, 0x4C, 0x0A, 0x00, 'C', 'M', 'Y', 'k', 'H', 0xC3, 0xCD, 0xD9, 0xEB, 0xC8},
                             Band(band0p0), kEmptyBand, kEmptyBand, kEmptyBand, kEmptyBand, Band(band0p5), kEmptyBand,
                             kEmptyBand, kEmptyBand, kEmptyBand}),
                        lastBand,
                        lastBand});
    }
    return jobs;
}

TEST(GoldenStreams, StandardJobs) {
    for (const GoldenJob& job : Jobs()) {
        SCOPED_TRACE(job.name);
        const JobSettings settings = MakeSettings(ChoiceForEntry(job.entry), job.width);
        const test::JobOutcome outcome = test::RunGuardedJob(settings, {{job.lines, 0}});
        ASSERT_EQ(outcome.status, 0) << outcome.failedCall;
        EXPECT_EQ(outcome.stream, Cat({job.beforeEnd, job.flushSends}));
    }
}

// The same page in a form-feed job: the stream up to the page's last band
// is the same; the form feed sends a job header and the last band (when it
// lies within the page length); the job's flush sends nothing.
TEST(GoldenStreams, FormFeedJobs) {
    for (const GoldenJob& job : Jobs()) {
        SCOPED_TRACE(job.name);
        const JobSettings settings = MakeSettings(ChoiceForEntry(job.entry), job.width, 1);
        const test::JobOutcome outcome = test::RunGuardedJob(settings, {{job.lines, job.pageLines}});
        ASSERT_EQ(outcome.status, 0) << outcome.failedCall;
        const Bytes& header = job.entry == 'A' || job.entry == 'D' ? kHeader8 : kHeader16;
        EXPECT_EQ(outcome.stream, Cat({job.beforeEnd, header, job.formFeedSends}));
    }
}

}  // namespace
}  // namespace inkband::test
