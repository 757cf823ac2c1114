// Writes the seed corpora: jobs like those the tests run (every mode entry,
// two-page and form-feed jobs, the refusals the tests check), the same jobs
// with allocations failing, the streams those jobs send, lines for the
// run-length coder and, where the print path is built, small rasters of
// every kind libcups reads and small PNG, JPEG and TIFF images of every
// kind their sources read. Each file is named seed-<what>; reproducers of
// findings sit beside them as finding-<what>.
//
//   inkband_fuzz_seeds CORPUS_FOLDER     (fuzz/corpus)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry_point_job.h"
#include "job_input.h"
#include "kit/mode_catalog.h"
#ifdef INKBAND_FUZZ_RASTER_INPUT
#include "printpath/sources/raster_format.h"
#include "raster_input.h"
#endif
#ifdef INKBAND_FUZZ_IMAGE_INPUT
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <jpeglib.h>

#include "image_input.h"
#include "memory_file.h"
#endif

namespace inkband::fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The name becomes the file name and the bytes become the file's whole content, with nothing added
// by Write. Two builders depend on names given elsewhere: AllocationSeeds looks up job seeds by
// exact name, and StreamSeeds cuts a fixed prefix off them, so renaming a job seed in JobSeeds
// reaches into both.
struct Seed {
    std::string name;
    Bytes bytes;
};

// Line choice pieces (job_input.h).
void NextLineNumber(JobWriter& w) { w.U8(0); }
// A plane of the page's width, pixels of its levels from `seed`.
void DensePlane(JobWriter& w, uint32_t seed) {
    // The fill sits in the high four bits. The low bits stay zero here, so no pixel count is
    // written; the narrower-page job in JobSeeds sets them to 3 and adds a 16-bit count before the
    // seed.
    w.U8(kLevels << 4);
    w.U8(0);
    w.U32(seed);
}

// The size byte must lie between the operation and the settings, because the input is a plain run
// of bytes read in order. The calls with null arguments in JobSeeds write the same three pieces by
// hand, so a change of layout has to be made there too.
void InitTwoWithJobSettings(JobWriter& w) {
    w.Operation(kInitTwo);
    w.U8(0);  // size 436
    w.JobSettings();
}

// A whole job of entry `index`: the settings check, `pages` pages of `lines`
// lines each, and for a form-feed job the final flush, then OutputClose.
Bytes WholeJob(unsigned index, uint16_t width, bool formFeed, int pages, unsigned lines, uint32_t seed) {
    // Page n is made from seed + n, so the pages of one job differ in their pixels while each run
    // of this program produces the same bytes. With seed 0x5EED0002 the two pages use 0x5EED0002
    // and 0x5EED0003.
    JobWriter w;
    w.EntrySettings(index, width, formFeed);
    InitTwoWithJobSettings(w);
    for (int page = 0; page < pages; ++page) w.Page(seed + static_cast<uint32_t>(page), lines);
    // Only a form-feed job gets the closing flush here; a job without form feeds goes from its
    // last page straight to kClose. The kComplete after the flush takes what the flush produced,
    // as after a line.
    if (formFeed) {
        w.Operation(kFlush);
        w.Operation(kComplete);
    }
    w.Operation(kClose);
    return w.bytes;
}

// The index is the position in the catalog, found by search, so reordering the catalog does not
// break the seeds that ask for an entry by letter. A letter the catalog lacks gives 0, the same
// answer as for its first entry.
unsigned EntryIndex(char letter) {
    const std::span<const kit::CatalogEntry> catalog = kit::ModeCatalog();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        if (catalog[i].letter == letter) return static_cast<unsigned>(i);
    }
    return 0;
}

// "seed-entry-k" for entry K.
std::string EntryName(char letter) {
    // The letter must be a capital: 'K' - 'A' + 'a' gives 'k', hence "seed-entry-k".
    // AllocationSeeds spells these lower-case names out in its table.
    std::string name = "seed-entry-";
    name += static_cast<char>(letter - 'A' + 'a');
    return name;
}

std::vector<Seed> JobSeeds() {
    std::vector<Seed> seeds;
    const std::span<const kit::CatalogEntry> catalog = kit::ModeCatalog();
    // The width grows by 7 pixels per entry: 61, 68, 75 and so on. As 7 and 8 share no factor,
    // eight entries in a row have eight different remainders modulo 8 (5, 4, 3, 2, 1, 0, 7, 6), so
    // lines end at every position within a byte of one-bit pixels.
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        const auto index = static_cast<unsigned>(i);
        seeds.push_back({EntryName(catalog[i].letter), WholeJob(index, static_cast<uint16_t>(61 + 7 * i), false, 2, 24,
                                                          0x5EED0000u + index)});
    }
    // These repeat four of the jobs above as form-feed jobs, told apart by the suffix. The one for
    // entry B is also looked up by name in AllocationSeeds.
    for (char letter : {'A', 'B', 'K', 'N'}) {
        seeds.push_back({EntryName(letter) + "-form-feed", WholeJob(EntryIndex(letter), 90, true, 2, 24, 0xF0F0u)});
    }

    {  // A form-feed job without pages: the flush sends a job header and a form feed.
        JobWriter w;
        w.EntrySettings(EntryIndex('D'), 100, true);
        InitTwoWithJobSettings(w);
        w.Operation(kFlush);
        w.Operation(kComplete);
        w.Operation(kClose);
        seeds.push_back({"seed-form-feed-job-without-pages", w.bytes});
    }
    {  // Dense 32,767-pixel lines of entry C: the fourth does not fit its band
       // block and is refused, leaving the caller's bytes as they were.
        JobWriter w;
        // 32,767 is the largest value an int16_t holds, and PlaneRequest keeps its pixel count in
        // that type, so no plane can be described as wider than this.
        w.EntrySettings(EntryIndex('C'), 32767, false);
        InitTwoWithJobSettings(w);
        w.Operation(kInitPart);
        w.JobSettings();
        for (int n = 0; n < 4; ++n) {
            w.Operation(kProduce);
            NextLineNumber(w);
            // 4 * n + plane numbers the sixteen planes 0 to 15, so each has its own seed,
            // 0xC0DE0000 to 0xC0DE000F, and no line repeats an earlier one.
            for (int plane = 0; plane < 4; ++plane) DensePlane(w, 0xC0DE0000u + static_cast<uint32_t>(4 * n + plane));
            w.Operation(kComplete);
        }
        w.Operation(kFlush);
        w.Operation(kComplete);
        seeds.push_back({"seed-line-too-wide-for-its-band", w.bytes});
    }
    {  // A later form-feed page narrower than the first holds ten-plane lines
       // to its own width.
        JobWriter w;
        w.EntrySettings(EntryIndex('N'), 100, true);
        InitTwoWithJobSettings(w);
        w.Page(0x0A0A, 20);
        w.Operation(kInitPart);
        // The other kInitPart calls in this function are followed by JobSettings. Writing a full
        // settings block in that place instead is what gives this page a width of 50 in a job
        // whose settings say 100.
        w.EntrySettings(EntryIndex('N'), 50, true);
        // 80 pixels would fit the first page's 100 but exceed this page's 50; 50 is exactly the
        // limit. The pair therefore tells a check against the current page from one against the
        // first page, and shows that a plane of the full width is still accepted.
        for (uint16_t pixels : {uint16_t{80}, uint16_t{50}}) {
            w.Operation(kProduce);
            NextLineNumber(w);
            for (int plane = 0; plane < 5; ++plane) {
                w.U8(3 | (kLevels << 4));  // pixel count s16
                w.U8(0);
                w.U16(pixels);
                w.U32(0xAB00u + static_cast<uint32_t>(plane));
            }
            w.Operation(kComplete);
        }
        w.Operation(kFormFeed);
        w.U8(1);
        w.U8(10);
        w.Operation(kComplete);
        w.Operation(kFlush);
        w.Operation(kComplete);
        seeds.push_back({"seed-later-form-feed-page-narrower", w.bytes});
    }
    {  // Every call out of order, before and after the settings check, and
       // every argument null in turn.
        JobWriter w;
        w.EntrySettings(EntryIndex('K'), 64, false);
        // Each operation gets the payload of its kind even where the call is out of order. Without
        // it the reader would take the following operations for the payload, and the rest of the
        // job would mean something else.
        for (Op op : {kComplete, kFlush, kProduce, kInitPart, kFormFeed}) {
            w.Operation(op);
            if (op == kProduce) NextLineNumber(w);
            if (op == kProduce) for (int plane = 0; plane < 5; ++plane) DensePlane(w, 7);
            if (op == kInitPart) w.JobSettings();
            if (op == kFormFeed) w.U8(0);
        }
        // These come before the valid call because the settings check can be passed only once:
        // after it, kInitTwo is answered with -1 whatever its arguments, and the null cases would
        // no longer be reached.
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst}) {
            w.Operation(kInitTwo, null);
            w.U8(0);
            w.JobSettings();
        }
        InitTwoWithJobSettings(w);
        InitTwoWithJobSettings(w);  // the check is over: -1
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst}) {
            w.Operation(kInitPart, null);
            w.JobSettings();
        }
        w.Operation(kInitPart);
        w.JobSettings();
        // kNoNull has to stay last. That call is the one with valid arguments, and the chunks it
        // leaves pending are what the next loop runs its calls against.
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst, kNullSecond, kNoNull}) {
            w.Operation(kProduce, null);
            NextLineNumber(w);
            for (int plane = 0; plane < 5; ++plane) DensePlane(w, 9);
        }
        for (Op op : {kProduce, kInitPart, kFlush, kFormFeed}) {  // chunks pending
            w.Operation(op);
            if (op == kProduce) {
                NextLineNumber(w);
                for (int plane = 0; plane < 5; ++plane) DensePlane(w, 11);
            }
            if (op == kInitPart) w.JobSettings();
            if (op == kFormFeed) w.U8(0);
        }
        // In both lists the valid call comes after those with nulls, so the null calls meet a job
        // that still has work waiting. The valid kFlush leaves chunks of its own, which the
        // kComplete below takes.
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNoNull}) w.Operation(kComplete, null);
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst, kNoNull}) w.Operation(kFlush, null);
        w.Operation(kComplete);
        for (unsigned older = 0; older < 6; ++older) {
            w.Operation(kOlderName);
            w.U8(older);
        }
        // The null forms of kOpen and kClose run while the job is still open. The plain kClose
        // must follow them, since the kInitTwo after it is there to meet a job already closed.
        w.Operation(kOpen, kNullHandleAddress);
        w.Operation(kClose, kNullHandleAddress);
        w.Operation(kClose, kNullHandle);
        w.Operation(kClose);
        w.Operation(kInitTwo);  // a closed job: null handle
        w.U8(0);
        w.JobSettings();
        // A second job starts within the same input. RunJobInput returns a list of outcomes, and
        // StreamSeeds names those after the first with a job number.
        w.Operation(kOpen);
        InitTwoWithJobSettings(w);
        w.Page(0x1234, 10);
        seeds.push_back({"seed-calls-out-of-order-and-null-arguments", w.bytes});
    }
    {  // Lines far apart: raster skips of many bands, the largest line number
       // and the one after it.
        JobWriter w;
        w.EntrySettings(EntryIndex('A'), 48, false);
        InitTwoWithJobSettings(w);
        w.Operation(kInitPart);
        w.JobSettings();
        // The kind byte decides what follows it: nothing for 0 (the same byte NextLineNumber
        // writes), 16 bits for 4, 32 bits for 6. With kind 0 the value never reaches the line
        // number and serves only as the seed of the planes. The sum of value and plane is
        // unsigned, so 0x7FFFFFFF plus 3 is well defined.
        const auto line = [&](unsigned kind, uint32_t value) {
            w.Operation(kProduce);
            w.U8(kind);
            if (kind == 4) w.U16(value);
            if (kind == 6) w.U32(value);
            for (int plane = 0; plane < 4; ++plane) DensePlane(w, value + static_cast<uint32_t>(plane));
            w.Operation(kComplete);
        };
        line(0, 0);
        line(4, 40000);
        line(4, 65535);
        line(6, 0x7FFFFFFFu);
        line(0, 0);  // the line after the largest: a caller counting in 32 bits wraps
        w.Operation(kFlush);
        w.Operation(kComplete);
        seeds.push_back({"seed-lines-far-apart", w.bytes});
    }
    return seeds;
}

// Allocation failures: the job seeds with a failure armed before the job
// (once, or from then on), and one that arms failures between pages.
std::vector<Seed> AllocationSeeds(const std::vector<Seed>& jobSeeds) {
    std::vector<Seed> seeds;
    // The job names must match those from JobSeeds letter for letter. A row whose name matches
    // nothing adds no seed and raises no error, so a renamed job would silently lose its failure
    // variants.
    const struct {
        const char* job;
        uint16_t failAt;
        bool forever;
    } armed[] = {
        {"seed-entry-a", 0, false},      {"seed-entry-a", 3, false},         {"seed-entry-k", 12, false},
        {"seed-entry-n", 40, false},     {"seed-entry-g", 25, true},         {"seed-entry-b-form-feed", 30, false},
        {"seed-lines-far-apart", 60, false}, {"seed-calls-out-of-order-and-null-arguments", 5, false},
    };
    for (const auto& a : armed) {
        for (const Seed& job : jobSeeds) {
            if (job.name != a.job) continue;
            JobWriter w;
            // The failure setting is a prefix of three bytes, 16 bits of position and one byte for
            // "from then on", and the job's bytes follow unchanged. That makes any job input
            // usable here once it has this prefix.
            w.U16(a.failAt);
            w.U8(a.forever ? 1 : 0);
            w.Append(job.bytes);
            // The suffix keeps variants of one job apart: entry A gives "seed-entry-a-failing-0"
            // and "seed-entry-a-failing-3", and entry G, which fails from its position onwards,
            // gives "seed-entry-g-failing-25-on".
            seeds.push_back({job.name + "-failing-" + std::to_string(a.failAt) + (a.forever ? "-on" : ""), w.bytes});
        }
    }
    JobWriter w;
    w.U16(0xFFFF);  // nothing fails at first
    w.U8(0);
    w.EntrySettings(EntryIndex('L'), 120, true);
    InitTwoWithJobSettings(w);
    w.Page(0x77, 30);
    for (unsigned failAt : {0u, 1u, 2u}) {
        // Inside a job the same two values follow kArmFailure as stand at the front of the input.
        // Each of the three rounds arms anew and then sends a page with its own seed, 0x78 to
        // 0x7A, so a failure in one page is followed by further work on the same job.
        w.Operation(kArmFailure);
        w.U16(failAt);
        w.U8(0);
        w.Page(0x78 + failAt, 30);
    }
    // Failures stop before the last page and the flush, so the job that went through the failures
    // is also made to finish with allocations working again.
    w.Operation(kStopFailing);
    w.Page(0x80, 30);
    w.Operation(kFlush);
    w.Operation(kComplete);
    seeds.push_back({"seed-failures-between-pages", w.bytes});
    return seeds;
}

// The streams the job seeds send, with and without their page offsets.
std::vector<Seed> StreamSeeds(const std::vector<Seed>& jobSeeds) {
    std::vector<Seed> seeds;
    for (const Seed& job : jobSeeds) {
        // The jobs are really run here, and what they send becomes the decoder's input. These
        // seeds therefore change with the library's output, while the job seeds change only with
        // the code that writes them.
        const std::vector<test::JobOutcome> sent = RunJobInput(job.bytes.data(), job.bytes.size(), false);
        for (std::size_t k = 0; k < sent.size(); ++k) {
            const test::JobOutcome& stream = sent[k];
            // Long streams and those of many pages are left out, which keeps the files small. The
            // limits also suit the format below: the page count goes into one byte, and an offset
            // into a stream of at most 16,384 bytes fits in 16 bits. A skipped stream still uses
            // up its number k.
            if (stream.stream.size() > 16384 || stream.pageStarts.size() > 8) continue;
            std::string name = "seed-stream-";
            // The name of a job seed must be at least five characters long, or substr throws.
            // "seed-entry-a" becomes "seed-stream-entry-a", and the second job of an input adds
            // "-job-2".
            name += job.name.substr(5);  // after "seed-"
            if (k > 0) name += "-job-" + std::to_string(k + 1);
            // The first byte says whether offsets follow. With two pages the head is 1, 2 and two
            // 16-bit offsets, six bytes in all, before the stream; the other form is a single 0
            // before the same stream. Both are kept because the decoder has to cope with a stream
            // whose page boundaries it was not told.
            JobWriter with;
            with.U8(1);
            with.U8(static_cast<unsigned>(stream.pageStarts.size()));
            for (std::size_t start : stream.pageStarts) with.U16(static_cast<unsigned>(start));
            with.bytes.insert(with.bytes.end(), stream.stream.begin(), stream.stream.end());
            seeds.push_back({name, with.bytes});
            JobWriter without;
            without.U8(0);
            without.bytes.insert(without.bytes.end(), stream.stream.begin(), stream.stream.end());
            seeds.push_back({name + "-as-one-page", without.bytes});
        }
    }
    return seeds;
}

std::vector<Seed> RunLengthSeeds() {
    std::vector<Seed> seeds;
    // The leading 0 marks the rest of the input as the line itself, byte for byte; the seeds
    // further down start with bit 0 set and describe runs instead. The seed for an empty line is
    // thus a file of one byte.
    const auto raw = [&](const char* name, const Bytes& line) {
        Bytes bytes{0};
        bytes.insert(bytes.end(), line.begin(), line.end());
        seeds.push_back({name, bytes});
    };
    raw("seed-empty", {});
    raw("seed-one-byte", {0x42});
    raw("seed-run-of-128", Bytes(128, 0x11));
    raw("seed-run-of-129", Bytes(129, 0x11));
    Bytes distinct;
    // 37 is odd, so i * 37 modulo 256 takes each byte value once before it starts over at i = 256.
    // Neighbours always differ by 37, so the line holds no run of even two bytes.
    for (int i = 0; i < 300; ++i) distinct.push_back(static_cast<uint8_t>(i * 37));
    raw("seed-300-distinct-bytes", distinct);
    Bytes pairs;
    // i stays below 100 and so never equals 0x80. Each pair is exactly two bytes long and each
    // single stands alone, 300 bytes in all, which makes a coder choose at every third byte
    // between a short run and a longer literal.
    for (int i = 0; i < 100; ++i) pairs.insert(pairs.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0x80});
    raw("seed-pairs-between-singles", pairs);
    // The 125 bytes 0 to 124 hold no repeats. The first pair then brings the line to 127 bytes,
    // and the second pair lies across the 128-byte mark, with one byte on each side of it; three
    // equal bytes end the line at 132.
    Bytes literalThenPair(125, 0);
    for (std::size_t i = 0; i < literalThenPair.size(); ++i) literalThenPair[i] = static_cast<uint8_t>(i);
    literalThenPair.insert(literalThenPair.end(), {0xEE, 0xEE, 0xEF, 0xEF, 0xF0, 0xF0, 0xF0});
    raw("seed-literal-at-its-limit-then-pairs", literalThenPair);

    JobWriter runs;  // runs: 32,767 bytes in a few runs
    runs.U8(1);
    for (unsigned value : {0x00u, 0xFFu, 0x80u}) {
        // 0x80 announces a length of 16 bits, stored less one. Three runs of 12,000 make 36,000
        // bytes, more than the longest line holds, so the line is filled to its limit.
        runs.U8(0x80);
        runs.U16(12000 - 1);
        runs.U8(value);
    }
    seeds.push_back({"seed-longest-line-as-runs", runs.bytes});
    JobWriter guards;  // short runs, guard pages before both buffers
    guards.U8(1 | 2 | 4);
    // These runs use the short form, one length byte below 0x80 and one value byte. The stored
    // length cycles through 0 to 4, so the shortest runs are covered eight times each.
    for (unsigned k = 0; k < 40; ++k) {
        guards.U8(k % 5);
        guards.U8(k * 11);
    }
    seeds.push_back({"seed-short-runs-guards-before", guards.bytes});
    return seeds;
}

#ifdef INKBAND_FUZZ_RASTER_INPUT
// A page of a raster: its header and its lines, a pattern of every value.
struct RasterPage {
    cups_page_header2_t header;
    std::vector<unsigned char> pixels;  // cupsBytesPerLine x cupsHeight
};

RasterPage MakeRasterPage(cups_cspace_t space, unsigned bits, cups_order_t order, unsigned width, unsigned height) {
    RasterPage page;
    cups_page_header2_t& h = page.header;
    // The header is later written out as raw bytes, so fields not set below must be zero rather
    // than whatever was in memory; otherwise the seeds would differ from run to run.
    // HandWrittenRaster also relies on the text fields being zero.
    std::memset(&h, 0, sizeof h);
    // A colour space not named here counts as three colours. That is right for the RGB, CMY and
    // CIE Lab pages made below; a space with another count needs a case of its own, or the line
    // size computed from it will be wrong.
    const unsigned colours = space == CUPS_CSPACE_K || space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW ? 1
                             : space == CUPS_CSPACE_CMYK || space == CUPS_CSPACE_KCMY                   ? 4
                                                                                                        : 3;
    h.HWResolution[0] = h.HWResolution[1] = 300;
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsColorSpace = space;
    h.cupsColorOrder = order;
    h.cupsBitsPerColor = bits;
    h.cupsNumColors = colours;
    h.cupsInteger[0] = 1;  // an Apple raster's page count
    // The sizes come from the print path's own functions, so the header agrees with what that code
    // computes for the same layout. An order other than chunked is sized as banded.
    const printpath::ColourOrder stored =
        order == CUPS_ORDER_CHUNKED ? printpath::ColourOrder::kChunky : printpath::ColourOrder::kBanded;
    const int storedColours = static_cast<int>(colours);
    h.cupsBitsPerPixel = static_cast<unsigned>(printpath::StoredBitsPerPixel(storedColours, static_cast<int>(bits), stored));
    h.cupsBytesPerLine =
        static_cast<unsigned>(printpath::StoredBytesPerLine(storedColours, static_cast<int>(bits), stored, width));
    page.pixels.resize(std::size_t{h.cupsBytesPerLine} * height);
    for (std::size_t i = 0; i < page.pixels.size(); ++i) {
        const std::size_t x = i % h.cupsBytesPerLine;
        const std::size_t y = i / h.cupsBytesPerLine;
        // Paper on the left, ink growing to the right, a band of solid ink.
        page.pixels[i] = x < 4 ? 0 : static_cast<unsigned char>(y % 5 == 4 ? 0xFF : x * 29 + y * 7);
    }
    return page;
}

// libcups calls this for each piece it writes, with the vector passed to cupsRasterOpenIO as
// context. The return value must be the full length, since libcups takes a smaller one for a
// failed write.
ssize_t AppendRaster(void* context, unsigned char* bytes, size_t length) {
    auto* raster = static_cast<std::vector<unsigned char>*>(context);
    raster->insert(raster->end(), bytes, bytes + length);
    return static_cast<ssize_t>(length);
}

// The pages as libcups writes them in `mode` (CUPS raster v3, compressed v2,
// PWG or Apple raster).
std::vector<unsigned char> WriteRaster(cups_mode_t mode, std::vector<RasterPage> pages) {
    // The pages are taken by value because the libcups calls want pointers to data that is not
    // const. A page's header must be written before its pixels, as libcups learns the line size
    // from it, and the writer keeps a pointer to this vector until it is closed.
    std::vector<unsigned char> raster;
    cups_raster_t* writer = cupsRasterOpenIO(&AppendRaster, &raster, mode);
    for (RasterPage& page : pages) {
        cupsRasterWriteHeader2(writer, &page.header);
        cupsRasterWritePixels(writer, page.pixels.data(), static_cast<unsigned>(page.pixels.size()));
    }
    cupsRasterClose(writer);
    return raster;
}

// A page as CUPS raster v1 (a v1 header, its 420 bytes) or v3 written by
// hand, in this machine's byte order or turned round (16-bit samples too).
std::vector<unsigned char> HandWrittenRaster(bool version1, bool turnedRound, RasterPage page) {
    cups_page_header2_t& h = page.header;
    const uint32_t sync = version1 ? (turnedRound ? CUPS_RASTER_REVSYNCv1 : CUPS_RASTER_SYNCv1)
                                   : (turnedRound ? CUPS_RASTER_REVSYNC : CUPS_RASTER_SYNC);
    if (turnedRound) {
        // AdvanceDistance is the first number of the header; the text before it has no byte order
        // and stays as it is. From there to the end the struct is turned in steps of four bytes.
        // That range also covers text fields near the end, which MakeRasterPage left zero, so
        // turning them changes nothing.
        auto* numbers = reinterpret_cast<unsigned char*>(&h.AdvanceDistance);
        const std::size_t count = (sizeof h - offsetof(cups_page_header2_t, AdvanceDistance)) / 4;
        for (std::size_t i = 0; i < count; ++i) {
            uint32_t value = 0;
            std::memcpy(&value, numbers + 4 * i, 4);
            value = __builtin_bswap32(value);
            std::memcpy(numbers + 4 * i, &value, 4);
        }
        // The header has been turned already, so a depth of 16 now reads as 0x10000000 and has to
        // be compared with the turned constant. Moving this test above the loop would require a
        // plain 16. Samples of 8 bits or fewer have no byte order and are left alone.
        if (page.header.cupsBitsPerColor == __builtin_bswap32(16u)) {
            for (std::size_t i = 0; i + 1 < page.pixels.size(); i += 2) std::swap(page.pixels[i], page.pixels[i + 1]);
        }
    }
    std::vector<unsigned char> raster(4);
    std::memcpy(raster.data(), &sync, 4);
    const auto* header = reinterpret_cast<const unsigned char*>(&h);
    // The v2 header begins with the same fields as the v1 header, so its first
    // sizeof(cups_page_header_t) bytes are a complete v1 header and nothing has to be converted.
    raster.insert(raster.end(), header, header + (version1 ? sizeof(cups_page_header_t) : sizeof h));
    raster.insert(raster.end(), page.pixels.begin(), page.pixels.end());
    return raster;
}

std::vector<Seed> RasterSeeds() {
    std::vector<Seed> seeds;
    const auto add = [&](const std::string& name, char letter, bool formFeed, bool dither, int copies, RasterSync sync,
                         const std::vector<unsigned char>& raster) {
        seeds.push_back({"seed-" + name, WriteRasterInput(EntryIndex(letter), formFeed, dither, copies, sync, raster)});
    };
    const auto page = MakeRasterPage;
    add("v3-srgb8-two-pages-entry-b", 'B', false, false, 1, RasterSync::kV3,
        WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_SRGB, 8, CUPS_ORDER_CHUNKED, 40, 12),
                                        page(CUPS_CSPACE_SRGB, 8, CUPS_ORDER_CHUNKED, 24, 9)}));
    add("v2-cmyk1-banded-entry-k", 'K', false, false, 1, RasterSync::kV2,
        WriteRaster(CUPS_RASTER_WRITE_COMPRESSED, {page(CUPS_CSPACE_CMYK, 1, CUPS_ORDER_BANDED, 48, 10)}));
    add("pwg-sgray8-entry-c-dither", 'C', false, true, 1, RasterSync::kPwg,
        WriteRaster(CUPS_RASTER_WRITE_PWG, {page(CUPS_CSPACE_SW, 8, CUPS_ORDER_CHUNKED, 36, 16)}));
    add("pwg-rgb16-two-pages-entry-l-form-feed", 'L', true, false, 1, RasterSync::kPwg,
        WriteRaster(CUPS_RASTER_WRITE_PWG, {page(CUPS_CSPACE_RGB, 16, CUPS_ORDER_CHUNKED, 20, 8),
                                            page(CUPS_CSPACE_RGB, 16, CUPS_ORDER_CHUNKED, 16, 8)}));
    add("apple-srgb8-entry-h", 'H', false, false, 1, RasterSync::kApple,
        WriteRaster(CUPS_RASTER_WRITE_APPLE, {page(CUPS_CSPACE_SRGB, 8, CUPS_ORDER_CHUNKED, 30, 8)}));
    add("v3-kcmy16-entry-n-form-feed-two-copies", 'N', true, false, 2, RasterSync::kV3,
        WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_KCMY, 16, CUPS_ORDER_CHUNKED, 18, 10)}));
    add("v3-cmy4-banded-entry-f", 'F', false, false, 1, RasterSync::kV3,
        WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_CMY, 4, CUPS_ORDER_BANDED, 33, 12)}));
    add("v1-w2-entry-e", 'E', false, true, 1, RasterSync::kV1,
        HandWrittenRaster(true, false, page(CUPS_CSPACE_W, 2, CUPS_ORDER_CHUNKED, 50, 9)));
    add("v1-turned-round-k8-entry-a", 'A', false, false, 1, RasterSync::kV1TurnedRound,
        HandWrittenRaster(true, true, page(CUPS_CSPACE_K, 8, CUPS_ORDER_CHUNKED, 28, 17)));
    // Of the two pages turned round, this is the one with 16-bit samples, so its pixels are
    // swapped as well as its header; in the 8-bit page above only the header changes.
    add("v3-turned-round-rgb16-entry-g", 'G', false, false, 1, RasterSync::kV3TurnedRound,
        HandWrittenRaster(false, true, page(CUPS_CSPACE_RGB, 16, CUPS_ORDER_CHUNKED, 12, 8)));
    add("own-sync-v3-cmy2-entry-m", 'M', false, false, 3, RasterSync::kOwn,
        WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_CMY, 2, CUPS_ORDER_CHUNKED, 25, 6)}));

    // Refused: cut inside the pixels and inside the second header, a page
    // wider than the entry takes, a colour space the print path does not
    // take, settings that select no mode, a compressed header whose lines
    // would be gigabytes long.
    const std::vector<unsigned char> twoPages =
        WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_K, 8, CUPS_ORDER_CHUNKED, 30, 10),
                                        page(CUPS_CSPACE_K, 8, CUPS_ORDER_CHUNKED, 30, 10)});
    // A page of 30 by 10 pixels at 8 bits is 300 bytes. After the sync word and the first header,
    // 150 bytes keep five whole lines and lose the other five.
    add("cut-inside-the-pixels", 'D', false, false, 1, RasterSync::kV3,
        std::vector<unsigned char>(twoPages.begin(), twoPages.begin() + 4 + sizeof(cups_page_header2_t) + 150));
    // The 300 bytes are the second page's pixels and the 1000 come off the end of its 1796-byte
    // header, so the file stops 796 bytes into that header, after a complete first page.
    add("cut-inside-the-second-header", 'D', false, false, 1, RasterSync::kV3,
        std::vector<unsigned char>(twoPages.begin(), twoPages.end() - 300 - 1000));
    add("wider-than-entry-k-takes", 'K', false, false, 1, RasterSync::kV3,
        WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_K, 1, CUPS_ORDER_CHUNKED, 8000, 1)}));
    add("cie-lab-not-taken", 'B', false, false, 1, RasterSync::kV2,
        WriteRaster(CUPS_RASTER_WRITE_COMPRESSED, {page(CUPS_CSPACE_CIELab, 8, CUPS_ORDER_CHUNKED, 8, 2)}));
    // This one bypasses the helper, which takes a letter: EntryIndex would turn an unknown letter
    // into 0, a valid entry, and could not yield the index 14 needed here.
    seeds.push_back({"seed-settings-select-no-mode",
                     WriteRasterInput(14, false, false, 1, RasterSync::kV3,
                                      WriteRaster(CUPS_RASTER_WRITE, {page(CUPS_CSPACE_K, 8, CUPS_ORDER_CHUNKED, 8, 2)}))});
    RasterPage huge = page(CUPS_CSPACE_K, 8, CUPS_ORDER_CHUNKED, 8, 2);
    std::vector<unsigned char> gigabytes = WriteRaster(CUPS_RASTER_WRITE_COMPRESSED, {huge});
    const uint32_t lineBytes = 0xF0000000u;
    // The field is changed in the finished file, because libcups would otherwise use the value
    // itself while writing the page. The offset skips the 4-byte sync word. 0xF0000000 bytes is
    // 3.75 GiB for one line, while the file itself stays tiny.
    std::memcpy(gigabytes.data() + 4 + offsetof(cups_page_header2_t, cupsBytesPerLine), &lineBytes, 4);
    add("v2-lines-of-gigabytes", 'B', false, false, 1, RasterSync::kV2, gigabytes);
    return seeds;
}
#endif

#ifdef INKBAND_FUZZ_IMAGE_INPUT
// A sample of an image's pattern: a ramp across, another down, each
// channel its own, at `bits` per sample.
unsigned PatternSample(uint32_t x, uint32_t y, unsigned channel, unsigned bits) {
    // The factor 257 repeats the low byte in both halves of a 16-bit sample; smaller depths keep
    // the low bits. For x = 1, y = 1, channel 1 the sum is 37 + 11 + 85 = 133: 0x8585 at 16 bits,
    // 133 at 8, 5 at 4 and 1 at 1 bit.
    const unsigned value = (x * 37 + y * 11 + channel * 85) & 0xFFFF;
    return bits >= 16 ? value * 257 % 65536 : value % (1u << bits);
}

// Samples packed as the formats store rows: 16 bits big-endian (PNG) or
// in this machine's order (TIFF), fewer than 8 bits from the high bit.
void PackSamples(Bytes& row, const std::vector<unsigned>& samples, unsigned bits, bool bigEndian) {
    if (bits == 16) {
        for (unsigned sample : samples) {
            const uint16_t wide = static_cast<uint16_t>(sample);
            if (bigEndian) {
                row.push_back(static_cast<uint8_t>(wide >> 8));
                row.push_back(static_cast<uint8_t>(wide));
            } else {
                uint8_t pair[2];
                std::memcpy(pair, &wide, 2);
                row.insert(row.end(), pair, pair + 2);
            }
        }
        return;
    }
    // Each call starts a fresh byte, so a row must be packed by a call of its own, and unused low
    // bits at its end stay zero. The depth must divide 8, as a sample is never split over two
    // bytes. At 4 bits the samples 5 and 9 are shifted by 4 and by 0 and give 0x59.
    unsigned filled = 0;
    for (unsigned sample : samples) {
        if (filled % 8 == 0) row.push_back(0);
        row.back() = static_cast<uint8_t>(row.back() | sample << (8 - bits - filled % 8));
        filled += bits;
    }
}

// The seeds fill this struct by position, as in {PNG_COLOR_TYPE_GRAY, 1, 33, 9, false, 72}, so the
// order of the fields is part of its use. A new field belongs at the end with a default. A dpi of
// 0 writes no resolution at all.
struct PngImage {
    int colourType;
    unsigned depth;
    uint32_t width, height;
    bool interlaced = false;
    uint32_t dpi = 0;
    bool transparency = false;  // a tRNS chunk: palette alphas, or a grey or RGB colour
};

void AppendPngBytes(png_structp png, png_bytep bytes, png_size_t length) {
    auto* image = static_cast<Bytes*>(png_get_io_ptr(png));
    image->insert(image->end(), bytes, bytes + length);
}

// The bytes go straight into a vector, so there is nothing to flush. The function is still needed:
// given a null pointer, libpng falls back on its own flush, which treats the context as a FILE.
void FlushNothing(png_structp) {}

Bytes PngBytes(const PngImage& image) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, image.width, image.height, static_cast<int>(image.depth), image.colourType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The number of values a sample can take, used for the palette and its alphas. At depth 2
    // there are four entries, and i * 255 / 3 spreads them as 0, 85, 170 and 255.
    const unsigned colours = 1u << image.depth;
    if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        for (unsigned i = 0; i < colours; ++i) {
            palette.push_back({static_cast<png_byte>(i * 255 / (colours - 1)), static_cast<png_byte>(255 - i * 40),
                               static_cast<png_byte>(i * 97)});
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (image.transparency) {
        std::vector<png_byte> alphas;
        for (unsigned i = 0; i < colours; ++i) alphas.push_back(static_cast<png_byte>(i * 255 / (colours - 1)));
        png_color_16 colour{};
        colour.gray = colour.red = colour.green = colour.blue = 0;
        // A tRNS chunk has two forms: one alpha for each palette entry, or for grey and RGB a
        // single colour that counts as transparent, here black.
        if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    if (image.dpi != 0) {
        // PNG stores pixels per metre as a whole number, so the value is rounded: 72 dpi is 2834.6
        // and becomes 2835. A reader converting back gets a figure close to 72 but not exactly it.
        const auto perMetre = static_cast<png_uint_32>(image.dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    const unsigned channels = image.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                              : image.colourType == PNG_COLOR_TYPE_RGB       ? 3
                              : image.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                             : 1;
    // libpng is given pointers into these rows, so they must stay in place until the image is
    // written. The outer vector has its full size from the start and never moves them, and each
    // pointer is taken only after its row has been filled.
    std::vector<Bytes> rows(image.height);
    std::vector<png_bytep> pointers;
    for (uint32_t y = 0; y < image.height; ++y) {
        std::vector<unsigned> samples;
        for (uint32_t x = 0; x < image.width; ++x) {
            for (unsigned c = 0; c < channels; ++c) samples.push_back(PatternSample(x, y, c, image.depth));
        }
        PackSamples(rows[y], samples, image.depth, true);
        pointers.push_back(rows[y].data());
    }
    // Writing the image in one call lets libpng make the seven passes of an interlaced image
    // itself, for which it needs the rows more than once.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

struct JpegImage {
    int components;  // 1, 3 or 4 (CMYK, as Adobe writes it)
    uint32_t width, height;
    bool progressive = false;
    bool ycck = false;       // four components stored as YCCK
    uint16_t density = 0;    // with its unit: 1 per inch, 2 per centimetre
    uint8_t unit = 0;
};

Bytes JpegBytes(const JpegImage& image) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it, and it must live as long as the compressor.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    // Starting from a null buffer makes libjpeg allocate and grow one itself. Buffer and length
    // hold their final values only after jpeg_finish_compress, and the memory then belongs to this
    // function, which copies it and frees it with std::free.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&jpeg, &buffer, &length);
    jpeg.image_width = image.width;
    jpeg.image_height = image.height;
    jpeg.input_components = image.components;
    jpeg.in_color_space = image.components == 1 ? JCS_GRAYSCALE : image.components == 3 ? JCS_RGB : JCS_CMYK;
    // The order matters. jpeg_set_defaults derives the stored colour space from in_color_space, so
    // that is set before, and it resets colour space, scan script and density, so the calls that
    // change those come after. The progressive script depends on the components and so follows the
    // switch to YCCK.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 75, TRUE);
    if (image.ycck) jpeg_set_colorspace(&jpeg, JCS_YCCK);
    if (image.progressive) jpeg_simple_progression(&jpeg);
    jpeg.density_unit = image.unit;
    jpeg.X_density = jpeg.Y_density = image.density;
    jpeg_start_compress(&jpeg, TRUE);
    for (uint32_t y = 0; y < image.height; ++y) {
        Bytes row;
        for (uint32_t x = 0; x < image.width; ++x) {
            for (int c = 0; c < image.components; ++c) {
                row.push_back(static_cast<uint8_t>(PatternSample(x, y, static_cast<unsigned>(c), 8)));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    Bytes bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

struct TiffImage {
    uint32_t width, height;
    uint16_t samples, bits, photometric;
    bool alpha = false;  // the last sample is associated alpha
    bool tiled = false;  // 16 x 16 tiles, else strips of 8 rows (16 for JPEG)
    uint16_t compression = COMPRESSION_NONE;  // JPEG with YCbCr: written from RGB
    bool planar = false;  // each sample in a plane of its own (strips only)
};

// The images as one TIFF file, in this machine's byte order or big-endian.
Bytes TiffBytes(const std::vector<TiffImage>& images, bool bigEndian, float dpi) {
    const MemoryFile file;
    // TIFFClose closes the descriptor it was given, so libtiff gets a duplicate and the memory
    // file can still be read through its own descriptor afterwards.
    TIFF* tiff = TIFFFdOpen(dup(file.fd()), "seed.tif", bigEndian ? "wb" : "wl");
    for (const TiffImage& image : images) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, image.samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, image.bits);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, image.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, image.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, image.compression);
        const bool jpeg = image.compression == COMPRESSION_JPEG;
        // This setting belongs to the JPEG codec and exists only once the compression tag has
        // selected it. It makes the codec accept RGB rows and convert them, so the pattern needs
        // no YCbCr form.
        if (jpeg && image.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        if (image.alpha) {
            const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        // One entry for each sample value. At 4 bits i * 65535 / 15 steps by 4369, filling the
        // 16-bit range from 0 to 65535; the same map serves red, green and blue, so the palette is
        // a ramp of greys.
        std::vector<uint16_t> map(std::size_t{1} << image.bits);
        if (image.photometric == PHOTOMETRIC_PALETTE) {
            for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 65535 / (map.size() - 1));
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        if (dpi > 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        // A row's samples, all of them or one plane's.
        const auto row = [&](uint32_t y, uint32_t x0, uint32_t count, int plane = -1) {
            // Plane -1 interleaves the samples of each pixel; another number picks out that one
            // sample. Positions outside the image give 0, which tiles need at the right and bottom
            // edges. The row is packed in machine order even for a big-endian file, because
            // libtiff swaps the samples when it writes them.
            std::vector<unsigned> samples;
            for (uint32_t x = x0; x < x0 + count; ++x) {
                for (unsigned c = 0; c < image.samples; ++c) {
                    if (plane >= 0 && c != static_cast<unsigned>(plane)) continue;
                    samples.push_back(x < image.width && y < image.height ? PatternSample(x, y, c, image.bits) : 0);
                }
            }
            Bytes bytes;
            PackSamples(bytes, samples, image.bits, false);
            return bytes;
        };
        if (image.tiled) {
            constexpr uint32_t kTile = 16;
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
            // A tile is always stored at full size, so the loops step over the image by whole
            // tiles and the last ones may reach beyond it.
            for (uint32_t ty = 0; ty < image.height; ty += kTile) {
                for (uint32_t tx = 0; tx < image.width; tx += kTile) {
                    Bytes tile;
                    for (uint32_t y = ty; y < ty + kTile; ++y) {
                        const Bytes part = row(y, tx, kTile);
                        tile.insert(tile.end(), part.begin(), part.end());
                    }
                    TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
                }
            }
        } else {
            // JPEG strips need a multiple of 16 rows here: with colour halved in both directions,
            // as is libtiff's default for YCbCr, one coded block covers 16 rows.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, jpeg ? 16u : 8u);
            // An image that is not planar makes one round, from -1 up to but not including 0; a
            // planar one with three samples makes rounds 0, 1 and 2. The planes form the outer
            // loop because compressed strips have to be written from their first row to their
            // last, one plane after the other.
            for (int plane = image.planar ? 0 : -1; plane < (image.planar ? image.samples : 0); ++plane) {
                for (uint32_t y = 0; y < image.height; ++y) {
                    Bytes bytes = row(y, 0, image.width, plane);
                    TIFFWriteScanline(tiff, bytes.data(), y, static_cast<uint16_t>(std::max(plane, 0)));
                }
            }
        }
        // This ends the current image and starts the next, so the tags set at the top of the loop
        // apply to one image only and must be set again for each.
        TIFFWriteDirectory(tiff);
    }
    // libtiff may hold data back until it is closed, so the file's bytes are read only after this
    // call.
    TIFFClose(tiff);
    return file.Bytes();
}

std::vector<Seed> ImageSeeds() {
    std::vector<Seed> seeds;
    struct Paper {
        uint32_t width, height, dpi;
    };
    const Paper portrait{120, 170, 96}, landscape{170, 120, 96}, square{64, 64, 300};
    const auto add = [&](const std::string& name, char letter, const Paper& paper, bool fit, bool turn,
                         const Bytes& image, bool formFeed = false, bool dither = false) {
        ImageInput input;
        input.entry = EntryIndex(letter);
        input.formFeed = formFeed;
        input.halftone = dither ? printpath::Halftone::kOrderedDither : printpath::Halftone::kErrorDiffusion;
        input.fit = fit;
        input.turn = turn;
        input.dpi = paper.dpi;
        input.pageWidth = paper.width;
        input.pageHeight = paper.height;
        input.image = image;
        seeds.push_back({"seed-" + name, WriteImageInput(input)});
    };

    // PNG: every colour type and depth, transparency, resolution, interlace.
    add("png-grey8-landscape-on-portrait-turned-entry-a", 'A', portrait, true, true,
        PngBytes({PNG_COLOR_TYPE_GRAY, 8, 24, 16}));
    // At one bit per pixel a row of 33 pixels takes five bytes, the last holding a single pixel
    // and seven bits of padding.
    add("png-grey1-actual-size-entry-k", 'K', landscape, false, true, PngBytes({PNG_COLOR_TYPE_GRAY, 1, 33, 9, false, 72}));
    add("png-grey4-with-transparent-black-entry-c", 'C', square, true, true,
        PngBytes({PNG_COLOR_TYPE_GRAY, 4, 10, 10, false, 0, true}));
    add("png-grey16-entry-d-dither", 'D', portrait, true, false, PngBytes({PNG_COLOR_TYPE_GRAY, 16, 12, 20}), false, true);
    add("png-grey-alpha8-entry-e", 'E', square, false, true, PngBytes({PNG_COLOR_TYPE_GRAY_ALPHA, 8, 20, 20, false, 150}));
    add("png-palette2-with-alphas-entry-b", 'B', landscape, true, true,
        PngBytes({PNG_COLOR_TYPE_PALETTE, 2, 17, 11, false, 0, true}));
    add("png-palette8-entry-h-form-feed", 'H', portrait, true, true, PngBytes({PNG_COLOR_TYPE_PALETTE, 8, 30, 40}), true);
    add("png-rgb8-portrait-on-landscape-not-turned-entry-g", 'G', landscape, true, false,
        PngBytes({PNG_COLOR_TYPE_RGB, 8, 14, 30}));
    add("png-rgb16-actual-size-entry-l", 'L', portrait, false, true, PngBytes({PNG_COLOR_TYPE_RGB, 16, 16, 12, false, 200}));
    add("png-rgba8-entry-n", 'N', landscape, true, true, PngBytes({PNG_COLOR_TYPE_RGB_ALPHA, 8, 25, 15}));
    add("png-interlaced-rgb8-entry-f", 'F', square, true, true, PngBytes({PNG_COLOR_TYPE_RGB, 8, 21, 13, true}));
    add("png-interlaced-grey2-turned-entry-m", 'M', portrait, false, true, PngBytes({PNG_COLOR_TYPE_GRAY, 2, 40, 9, true, 48}));

    // JPEG: grey, colour, CMYK and YCCK as Adobe writes them, progressive,
    // a resolution per inch and per centimetre, sizes that end inside a block.
    add("jpeg-grey-entry-a", 'A', portrait, true, true, JpegBytes({1, 19, 23}));
    add("jpeg-rgb-150dpi-actual-size-entry-b", 'B', landscape, false, true, JpegBytes({3, 33, 17, false, false, 150, 1}));
    add("jpeg-rgb-per-centimetre-entry-g-dither", 'G', square, false, false, JpegBytes({3, 13, 7, false, false, 40, 2}),
        false, true);
    add("jpeg-cmyk-entry-n", 'N', portrait, true, true, JpegBytes({4, 24, 24}));
    add("jpeg-ycck-entry-l-form-feed", 'L', landscape, true, true, JpegBytes({4, 18, 26, false, true}), true);
    add("jpeg-progressive-rgb-turned-entry-h", 'H', portrait, true, true, JpegBytes({3, 40, 22, true}));
    add("jpeg-progressive-grey-entry-k", 'K', square, true, true, JpegBytes({1, 9, 31, true}));

    // TIFF: strips and tiles, 1 to 16 bits, grey, palette, RGB with alpha,
    // compressed, both byte orders, several images in one file.
    const TiffImage rgbStrips{20, 30, 3, 8, PHOTOMETRIC_RGB};
    // A tile side of 16 makes this image three tiles across and two down. The last column has 8 of
    // its 16 pixels inside the image and the lower tiles have 4 of their 16 rows, so the padding
    // is covered in both directions.
    const TiffImage rgbTiles{40, 20, 3, 8, PHOTOMETRIC_RGB, false, true};
    const TiffImage bilevel{37, 12, 1, 1, PHOTOMETRIC_MINISWHITE};
    const TiffImage grey{15, 15, 1, 8, PHOTOMETRIC_MINISBLACK};
    add("tiff-rgb8-strips-entry-b", 'B', portrait, true, true, TiffBytes({rgbStrips}, false, 0));
    add("tiff-rgb8-tiles-big-endian-entry-n", 'N', landscape, true, true, TiffBytes({rgbTiles}, true, 150));
    add("tiff-bilevel-actual-size-entry-k", 'K', portrait, false, true, TiffBytes({bilevel}, false, 72));
    add("tiff-grey8-entry-a", 'A', square, true, true, TiffBytes({grey}, true, 0));
    add("tiff-palette4-entry-e", 'E', square, true, false, TiffBytes({{9, 14, 1, 4, PHOTOMETRIC_PALETTE}}, false, 0));
    add("tiff-rgba8-entry-g", 'G', landscape, true, true,
        TiffBytes({{12, 12, 4, 8, PHOTOMETRIC_RGB, true}}, false, 0));
    add("tiff-rgb16-big-endian-entry-l", 'L', portrait, false, true, TiffBytes({{10, 6, 3, 16, PHOTOMETRIC_RGB}}, true, 96));
    add("tiff-lzw-and-deflate-entry-h", 'H', portrait, true, true,
        TiffBytes({{30, 18, 3, 8, PHOTOMETRIC_RGB, false, false, COMPRESSION_LZW},
                   {18, 30, 1, 8, PHOTOMETRIC_MINISBLACK, false, true, COMPRESSION_ADOBE_DEFLATE}},
                  false, 0));
    add("tiff-planar-rgb-packbits-entry-f", 'F', landscape, true, true,
        TiffBytes({{23, 11, 3, 8, PHOTOMETRIC_RGB, false, false, COMPRESSION_PACKBITS, true}}, false, 0));
    add("tiff-jpeg-ycbcr-entry-m", 'M', portrait, true, true,
        TiffBytes({{32, 20, 3, 8, PHOTOMETRIC_YCBCR, false, false, COMPRESSION_JPEG}}, false, 0));
    add("tiff-four-images-form-feed-entry-c", 'C', landscape, true, true,
        TiffBytes({rgbStrips, bilevel, rgbTiles, grey}, false, 200), true);
    add("tiff-thirteen-images-past-the-budget", 'D', square, true, true,
        TiffBytes(std::vector<TiffImage>(13, {4, 4, 1, 8, PHOTOMETRIC_MINISBLACK}), false, 0));

    // Refused or printing nothing: cut images, a header claiming more pixels
    // than an input may cost, a file that is no image, settings that select
    // no mode.
    const auto firstHalf = [](const Bytes& whole) {
        return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    };
    add("png-cut-inside-its-pixels", 'B', portrait, true, true, firstHalf(PngBytes({PNG_COLOR_TYPE_RGB, 8, 30, 30})));
    add("jpeg-cut-inside-its-pixels", 'B', portrait, true, true, firstHalf(JpegBytes({3, 48, 48})));
    const Bytes wholeTiff = TiffBytes({rgbStrips, grey}, false, 0);
    add("tiff-cut-inside-its-second-image", 'B', portrait, true, true,
        Bytes(wholeTiff.begin(), wholeTiff.end() - 200));
    // 1500 by 1500 is 2,250,000 pixels, but at one bit each the rows come to only 282,000 bytes
    // before compression, so a small file makes the large claim.
    add("png-interlaced-claiming-two-million-pixels", 'A', square, true, true,
        PngBytes({PNG_COLOR_TYPE_GRAY, 1, 1500, 1500, true}));
    const std::string pdf = "%PDF-1.4\n";
    add("not-an-image", 'A', square, true, true, Bytes(pdf.begin(), pdf.end()));
    ImageInput noMode;
    // The index is set directly for the same reason as in the raster seeds: a letter cannot lead
    // to an entry that does not exist.
    noMode.entry = 14;
    const Bytes small = PngBytes({PNG_COLOR_TYPE_GRAY, 8, 4, 4});
    noMode.image = small;
    seeds.push_back({"seed-settings-select-no-mode", WriteImageInput(noMode)});
    return seeds;
}
#endif

bool Write(const fs::path& folder, const std::vector<Seed>& seeds) {
    // The error is collected so that nothing is thrown, and it is not looked at here. If the
    // folder could not be made, opening the first file in it fails, and that is what gets
    // reported.
    std::error_code error;
    fs::create_directories(folder, error);
    for (const Seed& seed : seeds) {
        // An existing seed of the same name is replaced. Other files in the folder are left alone,
        // which keeps the findings there, but also leaves behind seeds whose name has since
        // changed.
        std::ofstream file(folder / seed.name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).string().c_str());
            return false;
        }
    }
    std::printf("%zu seeds in %s\n", seeds.size(), folder.string().c_str());
    return true;
}

}  // namespace
}  // namespace inkband::fuzz

int main(int argc, char** argv) {
    using namespace inkband::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The job seeds are built once and used three times: written as they are, wrapped for the
    // allocation failures, and run to obtain their streams.
    const std::vector<Seed> jobs = JobSeeds();
    // The chain stops at the first folder that cannot be written, and the seeds of the later ones
    // are then not even built. Folders written before that stay on disk. The exit status is 1 for
    // such a failure and 2 for a wrong call.
    const bool written = Write(folder / "entry_points", jobs) &&
                         Write(folder / "allocation_failures", AllocationSeeds(jobs)) &&
                         Write(folder / "stream_decoder", StreamSeeds(jobs)) &&
                         Write(folder / "run_length", RunLengthSeeds());
#ifdef INKBAND_FUZZ_RASTER_INPUT
    if (written && !Write(folder / "raster_input", RasterSeeds())) return 1;
#endif
#ifdef INKBAND_FUZZ_IMAGE_INPUT
    if (written && !Write(folder / "image_input", ImageSeeds())) return 1;
#endif
    return written ? 0 : 1;
}
