// The inspector never passes what is not one whole job, names where a
// stream stops or breaks, reads a stream of any length in constant memory,
// and paints the pixels the driver core sent: packed planes unpacked, the
// ten-plane split undone, the page's full size.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "inspection/inspection.h"
#include "inspection/page_compare.h"
#include "inspection/plane_pixels.h"
#include "kit/plane_inks.h"
#include "kit/settings.h"
#include "support/job_runner.h"
#include "support/page_model.h"
#include "support/stream_bytes.h"

namespace inkband::test {
namespace {

using inspect::Verdict;

// A stream held in memory, handed out in pieces of a fixed size.
class MemorySource : public inspect::ByteSource {
public:
    // A small piece makes the reader meet a command split over several reads; the verdict test
    // passes 7 bytes, so a 12-byte job header cannot arrive whole in one of them.
    explicit MemorySource(Bytes bytes, std::size_t piece = 4096) : bytes_(std::move(bytes)), piece_(piece) {}
    bool Read(unsigned char* buffer, std::size_t capacity, std::size_t& count, std::string&) override {
        // The count is the least of the room offered, the piece size and what is left. At the end
        // of the stream it is 0 while the call still returns true, so the end shows as an empty
        // read and not as a failure.
        count = std::min({capacity, piece_, bytes_.size() - at_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, buffer);
        at_ += count;
        return true;
    }
    bool Rewind(std::string&) override {
        // Going back to the start leaves the bytes as they were, so a second pass reads the same
        // stream.
        at_ = 0;
        return true;
    }

private:
    Bytes bytes_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// The index describes this very stream, with offsets counted in its bytes. WithIndex keeps a
// pointer to it, so a Job has to outlive the options made from it.
struct Job {
    Bytes stream;
    kit::PageIndex index;
};

// A job of `pages` through the module, with the index a print tool writes.
Job RunPages(char entry, bool formFeed, int width, const std::vector<PixelPage>& pages) {
    const ModeInfo mode = DescribeMode(entry);
    std::vector<test::PageInput> inputs;
    for (const PixelPage& page : pages) inputs.push_back(ToCallerPage(mode, page));
    const test::JobOutcome outcome =
        test::RunGuardedJob(kit::MakeSettings(kit::ChoiceForEntry(entry), static_cast<int16_t>(width), formFeed ? 1 : 0), inputs);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a Job. A failed run is reported here and the function goes on.
    EXPECT_EQ(outcome.status, 0) << outcome.failedCall;
    Job job{outcome.stream, {formFeed, {}}};
    // The runner gives the offset at which each page starts; entry, width and line count are the
    // caller's own, so the index states what was asked for and not what the stream was found to
    // hold.
    for (std::size_t p = 0; p < pages.size(); ++p) {
        job.index.pages.push_back({outcome.pageStarts[p], entry, width, pages[p].pageLines});
    }
    return job;
}

// A page whose listed lines carry level (x + line) mod levels in every plane.
PixelPage StripedPage(char entry, int width, std::vector<int32_t> lines, int32_t pageLines) {
    const ModeInfo mode = DescribeMode(entry);
    PixelPage page;
    page.pageLines = pageLines;
    // An empty list of lines gives a page without data, which is how the tests make a blank page.
    for (const int32_t y : lines) {
        PixelLine line{y, {}};
        for (int i = 0; i < mode.inputPlanes; ++i) {
            PixelPlane plane{true, std::vector<uint8_t>(static_cast<std::size_t>(width)), 0, 0};
            for (int x = 0; x < width; ++x) {
                plane.levels[static_cast<std::size_t>(x)] =
                    static_cast<uint8_t>((x + y) % mode.levels[static_cast<std::size_t>(i)]);
            }
            line.planes.push_back(plane);
        }
        page.lines.push_back(line);
    }
    return page;
}

struct Outcome {
    inspect::InspectResult result;
    std::string output;
};

Outcome Inspected(const Bytes& stream, inspect::InspectOptions options, std::size_t piece = 4096) {
    MemorySource source(stream, piece);
    std::ostringstream out;
    // The options are a copy, so the name can be set here without touching the caller's. It heads
    // the messages, as in "s: complete: ...".
    options.name = "s";
    // Braces evaluate their items from left to right, so Inspect has written to the stream by the
    // time out.str() takes the text. With a call in parentheses the order would be open.
    Outcome outcome{inspect::Inspect(source, options, out), out.str()};
    return outcome;
}

inspect::InspectOptions WithIndex(const kit::PageIndex& index) {
    inspect::InspectOptions options;
    // The options hold the index's address and no copy. The index must be a variable that lives
    // until the inspection is over; a temporary would leave the pointer dangling.
    options.index = &index;
    return options;
}

// The length must not exceed the stream's size, as the end iterator is computed without a check.
Bytes Head(const Bytes& stream, std::size_t length) { return Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length)); }

// The offsets at which the stream's commands begin.
std::vector<std::size_t> CommandStarts(const Bytes& stream) {
    std::vector<std::size_t> starts;
    // The walk steps from command to command by their lengths, so data bytes that happen to be 1B
    // or 0C are not taken for commands. It needs a whole stream that starts on a command, since it
    // reads the frame's bytes without looking for the end.
    for (std::size_t at = 0; at < stream.size();) {
        starts.push_back(at);
        // A form feed is a single byte without a frame.
        if (stream[at] == 0x0C) {
            ++at;
            continue;
        }
        // A job header has a fixed 12 bytes. The other commands have a 5-byte frame whose last two
        // bytes give the length of the data, low byte first: 1B 28 4C 04 00 with four plane
        // letters is 5 + 4 = 9 bytes, a raster skip with 02 00 is 7.
        at += stream[at + 2] == 'I' ? 12 : 5 + (stream[at + 3] | (stream[at + 4] << 8));
    }
    return starts;
}

// The first command of `letter` at or after `from`.
std::size_t FindCommand(const Bytes& stream, unsigned char letter, std::size_t from = 0) {
    for (const std::size_t at : CommandStarts(stream)) {
        if (at >= from && stream[at] == 0x1B && stream[at + 2] == letter) return at;
    }
    // A missing command fails the test without ending it; the 0 lets the caller go on.
    ADD_FAILURE() << "no command " << letter;
    return 0;
}

// The `n`th command of `letter` (from 0).
std::size_t NthCommand(const Bytes& stream, unsigned char letter, int n) {
    for (const std::size_t at : CommandStarts(stream)) {
        // The count goes down only on a command of the right letter, because && stops at the first
        // test that fails. With n = 5 five matches are passed over and the sixth is returned.
        if (stream[at] == 0x1B && stream[at + 2] == letter && n-- == 0) return at;
    }
    ADD_FAILURE() << "no command " << letter;
    return 0;
}

// Whole jobs are made once, then cut, joined or paired with altered copies of their index, and the
// verdict, the message and the offset named in it are checked for each case. The offsets come from
// the streams themselves, so the cases hold when the length of a band changes.
TEST(Inspect, VerdictsOnWholeCutAndSpoiltJobs) {
    // Two standard pages of entry K (5 planes, 16 lines a band) whose second
    // page starts 3 bands down, so that it opens with a raster skip.
    const Job job = RunPages('K', false, 40, {StripedPage('K', 40, {0, 1, 20}, 40), StripedPage('K', 40, {50, 51}, 60)});
    // Every band of these pages has ink in all four planes, so the plane set stays the same within
    // a page and is not sent again for the last band.
    const Job formFeed = RunPages('A', true, 40, {StripedPage('A', 40, {0, 9, 20}, 24), StripedPage('A', 40, {3, 17}, 24)});
    const std::size_t page2 = job.index.pages[1].offset;
    // Page 2 opens with its job header, then the raster skip, the plane set and five band
    // commands, one for each plane. Searching from page2 keeps page 1's commands out.
    const std::size_t skip = FindCommand(job.stream, 'e', page2);
    const std::size_t set = FindCommand(job.stream, 'L', page2);
    const std::size_t band = FindCommand(job.stream, 'F', page2);
    // Starting one byte further on passes over the command at band itself and finds the one for
    // the next plane of the same band.
    const std::size_t secondBand = FindCommand(job.stream, 'F', band + 1);
    kit::PageIndex shortIndex = job.index;
    // A third page 100 bytes past the end of the stream, which the stream can't reach.
    shortIndex.pages.push_back({job.stream.size() + 100, 'K', 40, 16});
    kit::PageIndex offIndex = job.index;
    // Three bytes into the 12-byte job header of page 2.
    offIndex.pages[1].offset += 3;
    kit::PageIndex lateIndex = job.index;
    lateIndex.pages[0].offset = 12;
    // The second page moves along with the first, so that the start of page 1 is what the verdict
    // turns on.
    lateIndex.pages[1].offset += 12;
    kit::PageIndex wrongEntry = job.index;
    wrongEntry.pages[1].entry = 'A';  // 8 lines a band
    kit::PageIndex narrow = job.index;
    // The stripes run over all 40 pixels, so page 1 has ink from pixel 30 on, beyond the width the
    // index now gives.
    narrow.pages[0].width = 30;
    kit::PageIndex shallow = job.index;
    shallow.pages[0].lines = 20;  // the page has ink on line 20
    kit::PageIndex sized = job.index;  // as the print tools write it, with the stream's length
    sized.length = job.stream.size();
    kit::PageIndex undersized = sized;
    // One byte less than the stream has, so its last byte lies past the end the index gives.
    undersized.length = job.stream.size() - 1;
    kit::PageIndex onePage = job.index;
    onePage.pages.resize(1);  // the second job header falls inside page 1
    // A standard job whose single page has no data. A lone job header is an open question without
    // an index; with this one it is a complete page.
    const kit::PageIndex blankPage{false, {{0, 'K', 40, 16}}};
    const kit::PageIndex noPages{true, {}};
    const kit::PageIndex standardNoPages{false, {}};
    // The 12 bytes are exactly the first job header.
    const Bytes headerOnly = Head(job.stream, 12);
    // A job header followed at once by the closing form feed byte, the shape of a form-feed job
    // that printed nothing.
    const Bytes noPageJob = Cat({kHeader16, {0x0C}});
    // Page 2 without its job header and raster skip.
    const Bytes headless = Cat({Head(job.stream, page2), Bytes(job.stream.begin() + static_cast<std::ptrdiff_t>(set),
                                                               job.stream.end())});
    kit::PageIndex headlessIndex = job.index;
    headlessIndex.pages[1].offset = page2;
    // Starting at 1 passes over the header at offset 0, so this is the job header that the form
    // feed after page 1 sends. Read as a standard job it opens a new page, and the band 12 bytes
    // further on then has no plane set before it.
    const std::size_t formFeedOfPage1 = FindCommand(formFeed.stream, 'I', 1);
    // The first job header at or after the start of page 2 is the one sent by that page's form
    // feed. A cut here drops the form feed and the last band behind it.
    const std::size_t formFeedOfPage2 = FindCommand(formFeed.stream, 'I', formFeed.index.pages[1].offset);
    inspect::InspectOptions formFeedFlag;
    formFeedFlag.formFeed = true;

    // Marks a case whose message is not searched for an offset; the empty stream uses it.
    constexpr std::size_t kNoOffset = SIZE_MAX;
    // The message must contain the words, whatever stands around them. For complete verdicts the
    // offset is not looked at. The options point to the indexes declared above, which live until
    // the test ends.
    struct Case {
        const char* what;
        Bytes stream;
        inspect::InspectOptions options;
        Verdict verdict;
        std::size_t offset;  // where the verdict says the stream stops or breaks
        std::string words;
    };
    const Case cases[] = {
        {"the whole job", job.stream, {}, Verdict::kComplete, 0, "a standard job of 2 pages"},
        {"the whole job with its index", job.stream, WithIndex(job.index), Verdict::kComplete, 0, "of 2 pages"},
        {"nothing", {}, {}, Verdict::kIncomplete, kNoOffset, "empty: 0 bytes"},
        {"three form feeds", {0x0C, 0x0C, 0x0C}, {}, Verdict::kBroken, 0, "begins with a form feed"},
        {"a bare job header", headerOnly, {}, Verdict::kIncomplete, 12, "nothing shows that the page ended"},
        {"a blank page the index lists", headerOnly, WithIndex(blankPage), Verdict::kComplete, 0, "of 1 page"},
        {"cut inside a command", Head(job.stream, band + 9), {}, Verdict::kIncomplete, band + 9, "inside the command"},
        {"cut inside a frame", Head(job.stream, band + 2), {}, Verdict::kIncomplete, band + 2, "bytes of its frame"},
        {"cut after a raster skip, as if the page's last line were blank", Head(job.stream, skip + 7), {},
         Verdict::kComplete, 0, "a standard job of 2 pages"},
        {"the same cut, the index giving the stream's length", Head(job.stream, skip + 7), WithIndex(sized),
         Verdict::kIncomplete, skip + 7, "the index gives the job " + std::to_string(job.stream.size()) + " bytes"},
        {"the whole job with its length", job.stream, WithIndex(sized), Verdict::kComplete, 0, "of 2 pages"},
        {"a stream longer than its index says", job.stream, WithIndex(undersized), Verdict::kBroken,
         job.stream.size() - 1, "runs on past its end"},
        {"cut after a plane set", Head(job.stream, band), {}, Verdict::kIncomplete, band, "after the plane-set command"},
        {"cut between a band's commands", Head(job.stream, secondBand), {}, Verdict::kIncomplete, secondBand,
         "inside the band that begins at offset " + std::to_string(band) + ": 1 of its 5"},
        {"cut where page 2 of the index begins", Head(job.stream, page2), WithIndex(job.index), Verdict::kIncomplete,
         page2, "page 2 of the index would begin here"},
        {"cut before a page of the index", job.stream, WithIndex(shortIndex), Verdict::kIncomplete, job.stream.size(),
         "ends before page 3 of the index"},
        {"an index offset inside a command", job.stream, WithIndex(offIndex), Verdict::kBroken, page2 + 3,
         "no command boundary"},
        {"an index that does not begin at 0", job.stream, WithIndex(lateIndex), Verdict::kBroken, 0,
         "not at the start of the stream"},
        {"another entry's band height", job.stream, WithIndex(wrongEntry), Verdict::kBroken, page2, "lines a band"},
        {"ink beyond the page's width", job.stream, WithIndex(narrow), Verdict::kBroken, FindCommand(job.stream, 'F'),
         "beyond the 30 pixels"},
        {"ink below the page's lines", job.stream, WithIndex(shallow), Verdict::kBroken, NthCommand(job.stream, 'F', 5),
         "ink on line 20"},
        {"two job headers in one page of the index", job.stream, WithIndex(onePage), Verdict::kBroken, page2,
         "a second job header"},
        {"a page without its job header", headless, WithIndex(headlessIndex), Verdict::kBroken, page2,
         "begins with a plane-set command, not its job header"},
        {"a form-feed job read as a standard one", formFeed.stream, {}, Verdict::kBroken, formFeedOfPage1 + 12,
         "no plane-set command in its page"},
        {"a form-feed job with its index", formFeed.stream, WithIndex(formFeed.index), Verdict::kComplete, 0,
         "a form-feed job of 2 pages"},
        {"a form-feed job without its index", formFeed.stream, formFeedFlag, Verdict::kComplete, 0,
         "told apart only with --index"},
        {"a form-feed job cut before its last form feed", Head(formFeed.stream, formFeedOfPage2), WithIndex(formFeed.index),
         Verdict::kIncomplete, formFeedOfPage2, "before the end of the last page"},
        {"a form-feed job that printed no page", noPageJob, {}, Verdict::kComplete, 0, "printed no page"},
        {"the same with its index", noPageJob, WithIndex(noPages), Verdict::kComplete, 0, "printed no page"},
        {"a form feed in a standard job", noPageJob, WithIndex(blankPage), Verdict::kBroken, 12, "a standard job"},
        {"a job header where the index lists no page", noPageJob, WithIndex(standardNoPages), Verdict::kBroken, 0,
         "lists no page"},
        {"a command after the closing form feed", Cat({noPageJob, kHeader16}), {}, Verdict::kBroken, 13,
         "after the form feed"},
        {"a form feed after a band", Cat({job.stream, {0x0C}}), {}, Verdict::kBroken, job.stream.size(),
         "a form feed byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A read of up to 1 MB takes these short streams in one go, while 7 bytes at a time splits
        // commands and frames. Both must give the same verdict, message and offset.
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
            const Outcome outcome = Inspected(c.stream, c.options, piece);
            EXPECT_EQ(outcome.result.verdict, c.verdict) << outcome.output;
            EXPECT_NE(outcome.result.message.find(c.words), std::string::npos) << outcome.result.message;
            if (c.offset != kNoOffset && (c.verdict == Verdict::kIncomplete || c.verdict == Verdict::kBroken)) {
                // The colon belongs to the search: without it "at offset 12" would also be found
                // in "at offset 120".
                const std::string at = "at offset " + std::to_string(c.offset) + ":";
                EXPECT_NE(outcome.result.message.find(at), std::string::npos) << outcome.result.message;
            }
        }
    }
}

// The listing must keep the pages of a standard job apart with an index and without one, since
// each page begins with its own job header.
TEST(Inspect, StandardPagesAreShownApart) {
    const Job job = RunPages('D', false, 64, {StripedPage('D', 64, {0, 1, 2}, 8), StripedPage('D', 64, {}, 8),
                                               StripedPage('D', 64, {17}, 24)});
    for (const bool withIndex : {false, true}) {
        const Outcome outcome = Inspected(job.stream, withIndex ? WithIndex(job.index) : inspect::InspectOptions{});
        ASSERT_EQ(outcome.result.verdict, Verdict::kComplete) << outcome.output;
        EXPECT_NE(outcome.output.find("page 1: offset 0,"), std::string::npos) << outcome.output;
        // The line break is part of the search, so that "K 3" is not found in "K 30".
        EXPECT_NE(outcome.output.find("lines with data: K 3\n"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("page 2: offset " + std::to_string(job.index.pages[1].offset) + ", 12 bytes"),
                  std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find("blank\npage 3"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("2 skipped in 1 raster skip, 1 plane set; lines with data: K 1\n"),
                  std::string::npos)
            << outcome.output;
    }
}

// A source of `length` bytes of one repeated pattern, made as it is read;
// it records the most heap in use while the stream is read.
class RepeatingSource : public inspect::ByteSource {
public:
    RepeatingSource(Bytes head, Bytes pattern, uint64_t length)
        : head_(std::move(head)), pattern_(std::move(pattern)), length_(length) {}
    bool Read(unsigned char* buffer, std::size_t capacity, std::size_t& count, std::string&) override {
        // The minimum is taken in 64 bits, because the length may go far beyond what a buffer
        // holds. Once all is read the count is 0, which ends the stream.
        count = static_cast<std::size_t>(std::min<uint64_t>(capacity, length_ - at_));
        for (std::size_t i = 0; i < count; ++i, ++at_) {
            // The head comes once, then the pattern over and over: behind a head of 18 bytes,
            // position 18 is pattern byte 0. No byte beyond the two short vectors is stored, so
            // the source itself adds nothing to the heap as the stream grows.
            buffer[i] = at_ < head_.size() ? head_[at_] : pattern_[(at_ - head_.size()) % pattern_.size()];
        }
        // The heap is sampled once for each read, after the buffer is filled.
        const std::size_t heap = HeapInUse();
        least_ = std::min(least_, heap);
        most_ = std::max(most_, heap);
        return true;
    }
    bool Rewind(std::string&) override {
        // The least and the most heap seen are kept, so growth() covers every pass over the
        // stream, while read() counts from the latest rewind.
        at_ = 0;
        return true;
    }
    uint64_t read() const { return at_; }
    // This needs at least one Read: until then least_ still has its starting value SIZE_MAX.
    std::size_t growth() const { return most_ - least_; }

    static std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer puts its own allocator in place of the C library's, so the count
        // has to come from the sanitizer's runtime.
        return __sanitizer_get_current_allocated_bytes();
#else
        return mallinfo2().uordblks;
#endif
    }

private:
    Bytes head_, pattern_;
    uint64_t length_;
    uint64_t at_ = 0;
    std::size_t least_ = SIZE_MAX;
    std::size_t most_ = 0;
};

TEST(Inspect, ALongStreamIsReadInConstantMemory) {
    // One page of 64 MB: bands of incompressible K lines one after another.
    Bytes body;
    for (int line = 0; line < 8; ++line) body = Cat({body, {0x7F}, Repeat(static_cast<unsigned char>(0x11 + line), 128), {0x80}});
    const Bytes band = Band(body);
    // 12 bytes of job header, 6 of plane set (the 5-byte frame and the letter K), then bands. The
    // division rounds down to a whole number of bands, so the stream ends on a command boundary
    // and can be complete.
    const uint64_t length = 12 + 6 + band.size() * ((uint64_t{64} << 20) / band.size());
    RepeatingSource source(Cat({kHeader8, {0x1B, 0x28, 0x4C, 0x01, 0x00, 'K'}}), band, length);
    std::ostringstream out;
    inspect::InspectOptions options;
    options.name = "long";
    const inspect::InspectResult result = inspect::Inspect(source, options, out);
    EXPECT_EQ(result.verdict, Verdict::kComplete) << result.message;
    // The reader went through to the last byte, so the small growth below is not that of a reader
    // that stopped early.
    EXPECT_EQ(source.read(), length);
    // 4 MB of growth against a stream of 64 MB: keeping the stream, or even a sixteenth of it,
    // would go over the limit.
    EXPECT_LT(source.growth(), std::size_t{4} << 20);
}

TEST(Inspect, ALongStreamOfZerosIsRefusedAtOnce) {
    // 2 to the power of 40 bytes, with an empty head so that the zeros begin at offset 0. Reading
    // them all would take far too long for a test.
    RepeatingSource source({}, {0x00}, uint64_t{1} << 40);
    std::ostringstream out;
    inspect::InspectOptions options;
    options.name = "zeros";
    const inspect::InspectResult result = inspect::Inspect(source, options, out);
    EXPECT_EQ(result.verdict, Verdict::kBroken);
    EXPECT_EQ(result.message, "zeros: broken at offset 0: byte 0 where a command should start");
    // The first byte already decides the verdict, so at most 1 MB may have been taken from the
    // source.
    EXPECT_LE(source.read(), uint64_t{1} << 20);
}

TEST(Inspect, HugeRasterSkipsPassButMakeNoHugePicture) {
    // 300 skips of 32,767 bands of 16 lines: a page of 157 million lines,
    // 2 pixels wide (pixel 1 of line 0 of the last band has k at level 3).
    Bytes stream = kHeader16;
    // The two data bytes give the number of bands, high byte first: 7F FF is 32,767. The length 02
    // 00 before them is low byte first.
    for (int i = 0; i < 300; ++i) stream = Cat({stream, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x7F, 0xFF}});
    stream = Cat({stream, {0x1B, 0x28, 0x4C, 0x05, 0x00, 'C', 'M', 'Y', 'k', 'H'}});
    Bytes body = Repeat(0x80, 15);
    body.insert(body.begin(), {0x00, 0x30, 0x80});
    // The bands follow the order of the plane set, C M Y k H, so the inked one comes fourth.
    stream = Cat({stream, Band({}), Band({}), Band({}), Band(body), Band({})});
    const std::string folder = ::testing::TempDir() + "inspect-huge";
    std::filesystem::remove_all(folder);
    inspect::InspectOptions options;
    // There is no index here to name the entry, so the options do.
    options.entry = kit::FindCatalogEntry('K');
    options.pictures = inspect::PictureOptions{folder, false, 1};
    const Outcome outcome = Inspected(stream, options);
    EXPECT_NE(outcome.output.find("s: complete: a standard job of 1 page"), std::string::npos) << outcome.output;
    // 300 x 32,767 = 9,830,100 bands skipped. Times 16 lines that is 157,281,600, and the 16 lines
    // of the last band bring the height to 157,281,616.
    EXPECT_NE(outcome.output.find("9830100 skipped in 300 raster skips"), std::string::npos) << outcome.output;
    // The stream itself is reported as complete, yet the result is a failure, because the pictures
    // asked for were not made.
    EXPECT_EQ(outcome.result.verdict, Verdict::kFailed);
    EXPECT_NE(outcome.result.message.find("would be a picture of 2 x 157281616 pixels"), std::string::npos)
        << outcome.result.message;
    // The refusal comes before the folder is made, so nothing is left behind.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // Shrunk 1000 times, the height comes to some 157,000 rows, and the same stream can be
    // painted.
    options.pictures->scale = 1000;
    const Outcome scaled = Inspected(stream, options);
    EXPECT_EQ(scaled.result.verdict, Verdict::kComplete) << scaled.result.message;
    EXPECT_TRUE(std::filesystem::exists(folder + "/page-0001.png"));
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------
// Pictures

struct Picture {
    uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
    // Rows follow one another from the top, with a pixel's channels side by side. In a colour
    // picture 12 pixels wide, pixel 8 of row 1 starts at (12 + 8) x 3 = 60. Nothing is checked
    // here, so a test should compare the size first.
    const uint8_t* at(uint32_t x, uint32_t y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * static_cast<std::size_t>(channels)]; }
};

Picture ReadPicture(const std::string& path) {
    // libpng's simplified interface wants the struct zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        // The picture returned is 0 x 0 and has no pixels, so a size check made on it fails.
        return picture;
    }
    // This must be read before the next line replaces the format. It tells how the file was
    // stored, so the tests can check that a colour picture is in colour and a plane picture in
    // grey.
    picture.channels = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
    image.format = picture.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    picture.width = image.width;
    picture.height = image.height;
    // The size follows from the format chosen above, at 8 bits a channel, so the format must be
    // set first.
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, as at() expects.
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return picture;
}

std::string PictureFolder(const char* name) {
    const std::string folder = ::testing::TempDir() + "inspect-" + name;
    // Pictures left by an earlier run are removed, so that a test can't pass on them.
    std::filesystem::remove_all(folder);
    return folder;
}

Outcome Paint(const Job& job, const std::string& folder, bool planes, int scale) {
    inspect::InspectOptions options = WithIndex(job.index);
    // With planes set, a picture for each input plane is written beside the colour picture of the
    // page.
    options.pictures = inspect::PictureOptions{folder, planes, scale};
    return Inspected(job.stream, options);
}

TEST(Inspect, PicturesShowEveryPixelOfTheFullPage) {
    // Entry D: one K plane at 1 bit a pixel. Line 1 of a 12 x 10 page has
    // pixels 0 to 3 and 8 inked; the rest of the page is blank margin.
    const ModeInfo mode = DescribeMode('D');
    PixelPage page;
    page.pageLines = 10;
    // The closing 0 and 3 fit the levels: no blank pixel before pixel 0, and three, pixels 9 to
    // 11, after the last inked one.
    page.lines.push_back({1, {{true, {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0}, 0, 3}}});
    const Job job = RunPages('D', false, 12, {page});
    const std::string folder = PictureFolder("pixels");
    const Outcome outcome = Paint(job, folder, true, 1);
    ASSERT_EQ(outcome.result.verdict, Verdict::kComplete) << outcome.result.message << outcome.output;
    EXPECT_NE(outcome.output.find("wrote 2 pictures to " + folder), std::string::npos) << outcome.output;

    const Picture colour = ReadPicture(folder + "/page-0001.png");
    const Picture plane = ReadPicture(folder + "/page-0001-0-K.png");
    ASSERT_EQ(colour.channels, 3);
    ASSERT_EQ(plane.channels, 1);
    for (const Picture* picture : {&colour, &plane}) {
        ASSERT_EQ(picture->width, 12u);
        ASSERT_EQ(picture->height, 10u);
        for (uint32_t y = 0; y < 10; ++y) {
            for (uint32_t x = 0; x < 12; ++x) {
                const bool ink = y == 1 && (x < 4 || x == 8);
                // The ink is black, so all three colour channels and the single grey one must
                // agree: 0 on ink, 255 on paper.
                for (int c = 0; c < picture->channels; ++c) {
                    EXPECT_EQ(picture->at(x, y)[c], ink ? 0 : 255) << "pixel " << x << ", " << y;
                }
            }
        }
    }

    // Shrunk 4 times: each pixel the mean of its 4 x 4 block (of a 3 x 3
    // picture, the last column and row from blocks of 4 x 2 and 4 x 4).
    const Outcome shrunk = Paint(job, folder, false, 4);
    ASSERT_EQ(shrunk.result.verdict, Verdict::kComplete) << shrunk.result.message;
    // The second run wrote to the same file name. The full-size picture was read into memory
    // before that, so the two don't get mixed up.
    const Picture small = ReadPicture(folder + "/page-0001.png");
    ASSERT_EQ(small.width, 3u);
    ASSERT_EQ(small.height, 3u);
    EXPECT_EQ(small.at(0, 0)[0], 191);  // 4 of 16 black: (12 * 255 + 8) / 16
    EXPECT_EQ(small.at(1, 0)[0], 255);
    // (15 * 255 + 8) / 16 is 3833 / 16, which whole-number division brings down to 239.
    EXPECT_EQ(small.at(2, 0)[0], 239);  // 1 of 16
    EXPECT_EQ(small.at(0, 2)[0], 255);  // rows 8 and 9
    std::filesystem::remove_all(folder);
}

TEST(Inspect, InksMixOnWhitePaper) {
    // Entry G: C M Y K k, all 3-level and packed but Y. One line, pixel 0
    // cyan and magenta at full, pixel 1 K at full, pixel 2 light black (k)
    // at full, pixel 3 k at half.
    const ModeInfo mode = DescribeMode('G');
    PixelPage page;
    page.pageLines = 1;
    PixelLine line{0, {}};
    // A row is a plane, in the order C M Y K k, and a column is a pixel: column 0 has C and M at
    // 2, column 3 only k at 1.
    const std::vector<std::vector<uint8_t>> levels = {{2, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 1}};
    for (const auto& plane : levels) line.planes.push_back({true, plane, 0, 0});
    page.lines.push_back(line);
    const Job job = RunPages('G', false, 4, {page});
    const std::string folder = PictureFolder("inks");
    ASSERT_EQ(Paint(job, folder, true, 1).result.verdict, Verdict::kComplete);
    const Picture colour = ReadPicture(folder + "/page-0001.png");
    ASSERT_EQ(colour.width, 4u);
    const kit::InkColour cyan = kit::ColourOf(kit::InkOf(*mode.catalog, 0));
    const kit::InkColour magenta = kit::ColourOf(kit::InkOf(*mode.catalog, 1));
    for (int c = 0; c < 3; ++c) {
        const int inks[2][3] = {{cyan.red, cyan.green, cyan.blue}, {magenta.red, magenta.green, magenta.blue}};
        // Inks laid over one another multiply: each lets through its share of the light, channel
        // by channel, and the product is rounded to the nearest whole number.
        EXPECT_EQ(colour.at(0, 0)[c], static_cast<int>(inks[0][c] * inks[1][c] / 255.0 + 0.5)) << c;
        EXPECT_EQ(colour.at(1, 0)[c], 0);
        // Half of 255 is 127.5, rounded up to 128.
        EXPECT_EQ(colour.at(2, 0)[c], 128);  // light black: half of black (kit::kLightBlackDensity)
        // Half the strength of a half-black ink takes away a quarter of the light: 255 x 0.75 =
        // 191.25.
        EXPECT_EQ(colour.at(3, 0)[c], 191);  // at half its strength
    }
    EXPECT_EQ(ReadPicture(folder + "/page-0001-3-K.png").at(1, 0)[0], 0);
    // A plane picture shows the level alone and not the ink's lightness: level 1 of 0 to 2 gives
    // 127.5, rounded to 128, where the colour picture has 191 for the same pixel.
    EXPECT_EQ(ReadPicture(folder + "/page-0001-4-k.png").at(3, 0)[0], 128);
    std::filesystem::remove_all(folder);
}

// Checks that each plane picture of page `number` holds `page`'s levels.
void CheckPlanePictures(const ModeInfo& mode, const PixelPage& page, int width, const std::string& folder,
                        std::size_t number) {
    for (int i = 0; i < mode.inputPlanes; ++i) {
        const int levels = mode.levels[static_cast<std::size_t>(i)];
        const Picture picture =
            ReadPicture(folder + "/" + inspect::PlanePictureName(number, i, mode.catalog->inputs[i].letter));
        ASSERT_EQ(picture.width, static_cast<uint32_t>(width));
        ASSERT_EQ(picture.height, static_cast<uint32_t>(page.pageLines));
        // The expected page starts out blank in full, so lines the page doesn't list, and planes a
        // line doesn't have, must come out white.
        std::vector<std::vector<uint8_t>> expected(static_cast<std::size_t>(page.pageLines),
                                                   std::vector<uint8_t>(static_cast<std::size_t>(width), 0));
        for (const PixelLine& line : page.lines) {
            const PixelPlane& plane = line.planes[static_cast<std::size_t>(i)];
            if (!plane.present) continue;
            for (std::size_t x = 0; x < plane.levels.size(); ++x) {
                const uint8_t level = plane.levels[x];
                // A level the plane has no step for counts as 0, as the ten-plane tables print it.
                expected[static_cast<std::size_t>(line.lineNumber)][x] = level < levels ? level : 0;
            }
        }
        int wrong = 0;
        // After five wrong pixels the plane is given up, so that one shifted picture doesn't flood
        // the log.
        for (uint32_t y = 0; y < picture.height && wrong < 5; ++y) {
            for (uint32_t x = 0; x < picture.width && wrong < 5; ++x) {
                const int level = expected[y][x];
                // Level 0 is white and the top level black, with even steps between: of 4 levels,
                // level 1 gives 255 x 2 / 3 = 170.
                const int grey = static_cast<int>(255.0 * (1.0 - static_cast<double>(level) / (levels - 1)) + 0.5);
                if (picture.at(x, y)[0] != grey) {
                    ADD_FAILURE() << "page " << number << " plane " << i << " pixel " << x << ", " << y << ": grey "
                                  << int{picture.at(x, y)[0]} << ", level " << level << " would be " << grey;
                    ++wrong;
                }
            }
        }
    }
}

TEST(Inspect, PlanePicturesGiveBackTheDriverCoresLevels) {
    // Random pages of every entry, in standard and form-feed jobs of two
    // pages: each plane's picture holds, pixel for pixel, the level the
    // driver core sent (3-level planes unpacked, the ten-plane split undone;
    // a ten-plane level at or above its plane's count prints as nothing and
    // comes back as 0). A form-feed page's last band comes after the form
    // feed's job header and still belongs to its page.
    const uint32_t seed = 20261218;
    // The seed is fixed and printed in the trace, so a failure comes back with the same pages. One
    // generator runs through all entries, so the pages of a later entry depend on the draws made
    // before it.
    std::mt19937 random(seed);
    for (char entry = 'A'; entry <= 'N'; ++entry) {
        for (const bool formFeed : {false, true}) {
            SCOPED_TRACE(std::string("entry ") + entry + (formFeed ? ", form feed" : "") + ", seed " +
                         std::to_string(seed));
            const ModeInfo mode = DescribeMode(entry);
            // Widths of 1 to 70 pixels take in lines that end partway through a byte.
            const int width = 1 + static_cast<int>(random() % 70);
            std::vector<PixelPage> pages;
            for (int p = 0; p < 2; ++p) {
                PixelPage page = RandomPage(mode, random, width, static_cast<int32_t>(random() % 20), 12, formFeed);
                // Long enough for the last band to be sent in a form-feed job.
                const int32_t lastBand = page.lines.back().lineNumber / mode.linesPerBand;
                // The page runs to the end of its last inked band or up to 39 lines further: with
                // the last line at 37 and 16 lines a band, that is band 2 and at least 48 lines.
                page.pageLines = (lastBand + 1) * mode.linesPerBand + static_cast<int32_t>(random() % 40);
                pages.push_back(page);
            }
            const Job job = RunPages(entry, formFeed, width, pages);
            const std::string folder = PictureFolder("levels");
            const Outcome outcome = Paint(job, folder, true, 1);
            ASSERT_EQ(outcome.result.verdict, Verdict::kComplete) << outcome.result.message << outcome.output;
            // Pages are counted from 1 in the picture names and from 0 in the vector.
            for (std::size_t p = 0; p < pages.size(); ++p) CheckPlanePictures(mode, pages[p], width, folder, p + 1);
            std::filesystem::remove_all(folder);
        }
    }
}

TEST(Inspect, TenPlaneCodesComeBackAsLevels) {
    // Every level of every ten-plane input plane, through its two code
    // tables and back; a pair no level gives takes the nearest level's.
    for (const char entry : {'L', 'N'}) {
        const kit::CatalogEntry& catalog = *kit::FindCatalogEntry(entry);
        const inspect::PlanePixels pixels(catalog);
        for (int i = 0; i < catalog.inputPlaneCount; ++i) {
            for (unsigned level = 0; level < 16; ++level) {
                const unsigned first = kit::OutputCode(catalog, i, level);
                // The two output planes of input plane i lie five apart: C goes to planes 0 and 5,
                // Y to 2 and 7.
                const unsigned second = kit::OutputCode(catalog, i + 5, level);
                // A level at or above the count of the first output plane's table prints as
                // nothing, so it must come back as 0 and not as itself.
                const unsigned expected = level < static_cast<unsigned>(catalog.outputs[i].levelCount) ? level : 0;
                EXPECT_EQ(pixels.SplitLevel(i, first, second), expected) << entry << " plane " << i << " level " << level;
            }
        }
    }
    // Entry N's C plane: levels 5 and 6 send (6, 3) and (6, 6), so (6, 4)
    // is nearer to 5; levels 2 and 3 send (1, 1) and (3, 1), so (2, 1) ties
    // and takes the lower level.
    const inspect::PlanePixels n(*kit::FindCatalogEntry('N'));
    // (6, 4) is one step from (6, 3) and two from (6, 6).
    EXPECT_EQ(n.SplitLevel(0, 6, 4), 5);
    // (2, 1) is one step from both (1, 1) and (3, 1).
    EXPECT_EQ(n.SplitLevel(0, 2, 1), 2);
}

// The comparison's colour difference is CIEDE2000: pairs from Sharma, Wu
// and Dalal's test data (hue angles across 0 and 180 degrees, a neutral
// among them) to their four places, and white paper at L* 100.
TEST(Inspect, ColourDifferenceIsCiede2000) {
    struct Pair {
        inspect::Lab first, second;
        double delta;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& pair : pairs) {
        // Half a unit in the fourth decimal place, the precision to which the expected values are
        // given.
        EXPECT_NEAR(inspect::DeltaE2000(pair.first, pair.second), pair.delta, 5e-5);
        // The difference must not depend on which colour comes first; swapping them also turns the
        // sign of the hue step around.
        EXPECT_NEAR(inspect::DeltaE2000(pair.second, pair.first), pair.delta, 5e-5);
    }
    const inspect::Lab white = inspect::LabOfLinear(1, 1, 1);
    EXPECT_NEAR(white.L, 100, 1e-4);
    EXPECT_NEAR(white.a, 0, 1e-3);
    EXPECT_NEAR(white.b, 0, 1e-3);
}

}  // namespace
}  // namespace inkband::test
