// The CUPS filter with the real parts running: the project's PostScript
// test page rendered by Ghostscript's cups device in several colour spaces,
// depths and colour orders, printed by rastertoinkband, decoded by the
// project's decoder; the stream must be the one the same job gives here,
// whose handed planes are recorded, the decoded planes exactly those planes,
// and the colours must land where they belong. Then the filter's refusals,
// copies, cancelling, and gstoinkband with the queue's PPD.
#include <cups/ppd.h>
#include <cups/raster.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cups-filters/ppd_text.h"
#include "kit/line_limits.h"
#include "kit/page_index.h"
#include "print_fixtures.h"
#include "system/child_process.h"

// The PPD API is how libcups reads a queue's PPD.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace inkband::test {
namespace {

using printpath::ColourOrder;
using printpath::ColourSpace;

constexpr uint32_t kDpi = 100;
constexpr double kPageHeightPoints = 216;  // the test page is 288 x 216 points

struct FilterCase {
    const char* name;
    ColourSpace space;
    int bits;
    ColourOrder order;
    char entry;
    bool formFeed;
    bool dither;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

// A rectangle of the test page in points (lower left origin), inset by two
// pixels so that edges do not count.
struct Box {
    double x0, y0, x1, y1;
};

class PageLevels {
public:
    PageLevels(const ModeInfo& mode, const HandedPage& page) : mode_(mode), width_(page.width) {
        rows_.resize(static_cast<std::size_t>(mode.inputPlanes));
        for (int i = 0; i < mode.inputPlanes; ++i) {
            rows_[static_cast<std::size_t>(i)].assign(page.height, std::vector<uint8_t>(page.width, 0));
        }
        const PixelPage pixels = HandedToPixels(mode, page);
        for (const PixelLine& line : pixels.lines) {
            for (int i = 0; i < mode.inputPlanes; ++i) {
                const PixelPlane& plane = line.planes[static_cast<std::size_t>(i)];
                if (plane.present) rows_[static_cast<std::size_t>(i)][static_cast<std::size_t>(line.lineNumber)] = plane.levels;
            }
        }
    }

    // The mean ink of `plane` over `box`, 0 to 1 (level / top level).
    double Ink(int plane, const Box& box) const {
        const double scale = kDpi / 72.0;
        const int x0 = static_cast<int>(box.x0 * scale) + 2, x1 = static_cast<int>(box.x1 * scale) - 2;
        const int y0 = static_cast<int>((kPageHeightPoints - box.y1) * scale) + 2;
        const int y1 = static_cast<int>((kPageHeightPoints - box.y0) * scale) - 2;
        const double top = mode_.levels[static_cast<std::size_t>(plane)] - 1;
        double sum = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                sum += rows_[static_cast<std::size_t>(plane)][static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] / top;
                ++count;
            }
        }
        return count == 0 ? 0 : sum / count;
    }

    // Ink of the planes of `letter` over `box`.
    double Letter(char letter, const Box& box) const {
        double ink = 0;
        for (int i = 0; i < mode_.inputPlanes; ++i) {
            if (mode_.catalog->inputs[i].letter == letter) ink += Ink(i, box);
        }
        return ink;
    }

    // Black ink: K, and k at half its weight beside a K (a light black), or
    // at full weight where it is the only black.
    double Black(const Box& box) const {
        const bool both = Has('K') && Has('k');
        return Letter('K', box) + (both ? 0.5 : 1.0) * Letter('k', box);
    }

    bool Has(char letter) const {
        for (int i = 0; i < mode_.inputPlanes; ++i) {
            if (mode_.catalog->inputs[i].letter == letter) return true;
        }
        return false;
    }

    // Whether `plane` has any ink anywhere on the page.
    bool Any(int plane) const {
        for (const auto& row : rows_[static_cast<std::size_t>(plane)]) {
            for (uint8_t level : row) {
                if (level != 0) return true;
            }
        }
        return false;
    }

private:
    const ModeInfo& mode_;
    uint32_t width_;
    std::vector<std::vector<std::vector<uint8_t>>> rows_;
};

const Box kCmykCyan{12, 12, 36, 36};
const Box kRgbCyan{12, 48, 36, 72};
const Box kTitle{12, 192, 150, 206};
const Box kWhite{168, 12, 236, 40};
const Box kGrey{240, 12, 264, 36};

bool Colourful(ColourSpace space) {
    return space != ColourSpace::kW && space != ColourSpace::kSW && space != ColourSpace::kK;
}

class FilterPrintsTestPage : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterPrintsTestPage, DecodedPlanesAreTheFilterPlanesAndColoursLandRight) {
    const FilterCase& c = GetParam();
    const std::string folder = TestFolder(std::string("filter-") + c.name);
    printpath::GhostscriptRequest request;
    request.xdpi = request.ydpi = kDpi;
    request.space = c.space;
    request.bitsPerColour = c.bits;
    request.order = c.order;
    const std::string raster = folder + "/page.ras";
    ASSERT_EQ(RenderTestPage(request, raster), "");

    std::string options = std::string("InkbandEntry=") + c.entry;
    if (c.formFeed) options += " InkbandFormFeed=True";
    if (c.dither) options += " InkbandHalftone=Dither";
    const std::string stream = folder + "/page.prn";
    const ProgramRun run = RunProgram({FilterPath(), "--index", folder + "/page.json", "7", "tester", "test page", "1",
                                       options, raster},
                                      "", stream);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("PAGE: 1 1\n"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("PAGE: 2 1\n"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("ERROR:"), std::string::npos) << run.errors;

    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/page.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), 2u);
    EXPECT_EQ(index.formFeed, c.formFeed);
    std::vector<std::size_t> starts;
    for (const kit::IndexedPage& page : index.pages) {
        starts.push_back(page.offset);
        EXPECT_EQ(page.entry, c.entry);
        EXPECT_EQ(page.width, 400);
        EXPECT_EQ(page.lines, 300);
    }
    const std::string bytes = ReadFile(stream);
    const decoder::StreamDecode decoded =
        decoder::DecodeStream(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), starts);
    ASSERT_TRUE(decoded.ok) << "byte " << decoded.errorOffset << ": " << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 2u);

    const HandedJob here = PrintRasterHere(raster, options);
    ASSERT_EQ(here.error, "");
    EXPECT_TRUE(here.stream == bytes) << "the filter's stream differs from the same job's here";
    const std::vector<HandedPage>& dumped = here.pages;
    ASSERT_EQ(dumped.size(), 2u);
    const ModeInfo mode = DescribeMode(c.entry);
    for (std::size_t page = 0; page < 2; ++page) {
        SCOPED_TRACE(testing::Message() << "page " << page + 1);
        // Every line handed to the module is in the stream, in a form-feed
        // job too (its page length is given in whole bands).
        EXPECT_EQ(Nonempty(decoded.pages[page].planes),
                  Nonempty(ExpectedRasters(mode, HandedToPixels(mode, dumped[page]), false)));
    }

    // Where the colours land, on page 1.
    const PageLevels levels(mode, dumped[0]);
    const bool colourEntry = levels.Has('C');
    EXPECT_GT(levels.Black(kTitle), 0.05) << "black text on the black plane";
    EXPECT_NEAR(levels.Black(kGrey), 0.5, 0.06) << "a 50% grey patch";
    for (int i = 0; i < mode.inputPlanes; ++i) {
        EXPECT_EQ(levels.Ink(i, kWhite), 0.0) << "white stays blank in plane " << mode.catalog->inputs[i].letter;
        if (mode.catalog->inputs[i].letter == 'H') {
            EXPECT_FALSE(levels.Any(i)) << "the H plane has no colour to print";
        }
    }
    if (colourEntry) {
        for (char letter : {'C', 'M', 'Y'}) {
            EXPECT_EQ(levels.Letter(letter, kTitle), 0.0) << "black text on " << letter;
            // Ghostscript's own conversion of grey to CMY is a shade off
            // neutral (128, 127, 128); no more than that may show.
            EXPECT_LT(levels.Letter(letter, kGrey), 0.01) << "grey on " << letter;
        }
        if (Colourful(c.space)) {
            const bool cmykFamily = c.space == ColourSpace::kCMYK || c.space == ColourSpace::kKCMY;
            const Box& cyan = cmykFamily ? kCmykCyan : kRgbCyan;
            EXPECT_GT(levels.Letter('C', cyan), 0.95) << "a cyan patch on C";
            EXPECT_EQ(levels.Letter('M', cyan), 0.0);
            EXPECT_EQ(levels.Letter('Y', cyan), 0.0);
            EXPECT_EQ(levels.Black(cyan), 0.0);
        } else {
            // A grey page puts no ink on the colour planes at all.
            for (int i = 0; i < mode.inputPlanes; ++i) {
                const char letter = mode.catalog->inputs[i].letter;
                if (letter == 'C' || letter == 'M' || letter == 'Y') {
                    EXPECT_FALSE(levels.Any(i)) << letter;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ColourSpacesAndDepths, FilterPrintsTestPage,
    testing::Values(FilterCase{"srgb8_entry_k", ColourSpace::kSRGB, 8, ColourOrder::kChunky, 'K', false, false},
                    FilterCase{"rgb16_banded_entry_b", ColourSpace::kRGB, 16, ColourOrder::kBanded, 'B', false, false},
                    FilterCase{"cmyk8_entry_a", ColourSpace::kCMYK, 8, ColourOrder::kChunky, 'A', false, false},
                    FilterCase{"kcmy8_banded_entry_g", ColourSpace::kKCMY, 8, ColourOrder::kBanded, 'G', false, false},
                    FilterCase{"cmy8_entry_n", ColourSpace::kCMY, 8, ColourOrder::kChunky, 'N', false, false},
                    FilterCase{"cmyk16_banded_entry_h_form_feed", ColourSpace::kCMYK, 16, ColourOrder::kBanded, 'H',
                               true, false},
                    FilterCase{"sw8_entry_d", ColourSpace::kSW, 8, ColourOrder::kChunky, 'D', false, false},
                    FilterCase{"w4_entry_c", ColourSpace::kW, 4, ColourOrder::kChunky, 'C', false, false},
                    FilterCase{"k2_entry_e", ColourSpace::kK, 2, ColourOrder::kChunky, 'E', false, false},
                    FilterCase{"k1_entry_m_form_feed", ColourSpace::kK, 1, ColourOrder::kChunky, 'M', true, false},
                    FilterCase{"rgb1_entry_b", ColourSpace::kRGB, 1, ColourOrder::kChunky, 'B', false, false},
                    FilterCase{"cmy2_banded_entry_f", ColourSpace::kCMY, 2, ColourOrder::kBanded, 'F', false, false},
                    FilterCase{"srgb8_entry_l_dither", ColourSpace::kSRGB, 8, ColourOrder::kChunky, 'L', false, true}),
    [](const testing::TestParamInfo<FilterCase>& param) { return std::string(param.param.name); });

// A raster written byte by byte: the sync word and a header as libcups
// reads it (native byte order, uncompressed), then `pixels` bytes.
std::string RawRaster(unsigned space, unsigned bits, unsigned order, unsigned width, unsigned height,
                      std::size_t pixels) {
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    header.HWResolution[0] = header.HWResolution[1] = 100;
    header.cupsWidth = width;
    header.cupsHeight = height;
    header.cupsColorSpace = static_cast<cups_cspace_t>(space);
    header.cupsBitsPerColor = bits;
    header.cupsColorOrder = static_cast<cups_order_t>(order);
    const unsigned colours = space == CUPS_CSPACE_K || space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW ? 1
                             : space == CUPS_CSPACE_CMYK                                              ? 4
                                                                                                      : 3;
    header.cupsNumColors = colours;
    header.cupsBitsPerPixel = order == CUPS_ORDER_CHUNKED ? colours * bits : bits;
    header.cupsBytesPerLine = (width * colours * bits + 7) / 8;
    const uint32_t sync = CUPS_RASTER_SYNC;
    std::string bytes(reinterpret_cast<const char*>(&sync), 4);
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(pixels, '\0');
    return bytes;
}

struct RefusalCase {
    const char* name;
    std::string input;
    const char* options;
    const char* reason;      // a part of the ERROR: line
    bool nothingWritten;     // refused before the first byte of the stream
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class FilterRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(FilterRefuses, WithAnErrorAndNoCompleteJob) {
    const RefusalCase& c = GetParam();
    const std::string folder = TestFolder(std::string("refuse-") + c.name);
    WriteFile(folder + "/input.ras", c.input);
    const ProgramRun run = RunProgram({FilterPath(), "3", "tester", "bad", "1", c.options, folder + "/input.ras"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("ERROR: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    if (c.nothingWritten) {
        EXPECT_EQ(run.output.size(), 0u);
        EXPECT_EQ(run.errors.find("PAGE:"), std::string::npos) << run.errors;
    }
}

const std::size_t kLine = 400 * 3;
INSTANTIATE_TEST_SUITE_P(
    BadInput, FilterRefuses,
    testing::Values(
        RefusalCase{"empty", "", "", "is not a CUPS or PWG raster", true},
        RefusalCase{"sync_word_only", RawRaster(CUPS_CSPACE_RGB, 8, 0, 400, 300, 0).substr(0, 4), "",
                    "holds no whole page header", true},
        RefusalCase{"cut_inside_a_header", RawRaster(CUPS_CSPACE_RGB, 8, 0, 400, 300, 0).substr(0, 900), "",
                    "holds no whole page header", true},
        RefusalCase{"cut_inside_the_pixels", RawRaster(CUPS_CSPACE_RGB, 8, 0, 400, 300, 150 * kLine), "",
                    "ends inside page 1, at line 151 of 300", false},
        RefusalCase{"cie_lab", RawRaster(CUPS_CSPACE_CIELab, 8, 0, 400, 300, 300 * kLine), "",
                    "colour space CIE Lab is not taken", true},
        RefusalCase{"rgba", RawRaster(CUPS_CSPACE_RGBA, 8, 0, 400, 300, 300 * kLine), "", "colour space RGBA", true},
        RefusalCase{"three_bits", RawRaster(CUPS_CSPACE_RGB, 3, 0, 400, 300, 300 * 450), "",
                    "3 bits per colour are not taken", true},
        RefusalCase{"planar", RawRaster(CUPS_CSPACE_RGB, 8, 2, 400, 300, 900 * 400), "", "planar colour order", true},
        RefusalCase{"zero_width", RawRaster(CUPS_CSPACE_K, 8, 0, 0, 300, 0), "", "page 1: the page is 0 x 300 pixels", true},
        RefusalCase{"too_wide_for_the_settings", RawRaster(CUPS_CSPACE_K, 8, 0, 40000, 1, 40000), "",
                    "page 1 is 40000 pixels wide at 100 dpi; entry B takes lines of at most 19350 pixels", true},
        // Refused before a line of it is asked for, so no buffer of it is
        // made either.
        RefusalCase{"two_billion_pixels_wide", RawRaster(CUPS_CSPACE_K, 1, 0, 2147483648u, 1, 0), "",
                    "page 1 is 2147483648 pixels wide at 100 dpi", true},
        RefusalCase{"too_wide_for_entry_k", RawRaster(CUPS_CSPACE_K, 8, 0, 9000, 1, 9000), "InkbandEntry=K",
                    "entry K takes lines of at most 7740 pixels: its 4-bit C plane", true},
        RefusalCase{"form_feed_page_wider_than_the_first",
                    RawRaster(CUPS_CSPACE_K, 8, 0, 400, 32, 32 * 400) +
                        RawRaster(CUPS_CSPACE_K, 8, 0, 500, 32, 32 * 500).substr(4),
                    "InkbandFormFeed=True",
                    "page 2 is 500 pixels wide; a form-feed job holds every page to its first page's width, 400 pixels",
                    false},
        RefusalCase{"settings_select_no_mode", RawRaster(CUPS_CSPACE_K, 8, 0, 400, 300, 300 * 400), "InkbandGrade=0",
                    "the settings select no mode entry (group 0, option A 0, grade 0", true},
        RefusalCase{"no_such_entry", RawRaster(CUPS_CSPACE_K, 8, 0, 400, 300, 300 * 400), "InkbandEntry=Z",
                    "option InkbandEntry=Z: not a mode entry A to N", true},
        RefusalCase{"field_with_junk", RawRaster(CUPS_CSPACE_K, 8, 0, 400, 300, 300 * 400), "InkbandGroup=51x",
                    "option InkbandGroup=51x: '51x' is not a whole number", true},
        RefusalCase{"field_out_of_range", RawRaster(CUPS_CSPACE_K, 8, 0, 400, 300, 300 * 400), "InkbandGroup=65587",
                    "'65587' is not a whole number from -32768 to 32767", true}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

// The test page at 100 dpi in sRGB, rendered once for the tests below.
const std::string& TestPageRaster() {
    static const std::string path = [] {
        const std::string folder = TestFolder("test-page-raster");
        printpath::GhostscriptRequest request;
        request.xdpi = request.ydpi = kDpi;
        const std::string raster = folder + "/page.ras";
        const std::string error = RenderTestPage(request, raster);
        return error.empty() ? raster : std::string();
    }();
    return path;
}

std::vector<std::size_t> IndexStarts(const std::string& path) {
    kit::PageIndex index;
    std::string error;
    std::vector<std::size_t> starts;
    if (!kit::ReadPageIndex(path, index, error)) return starts;
    for (const kit::IndexedPage& page : index.pages) starts.push_back(page.offset);
    return starts;
}

decoder::StreamDecode Decode(const std::string& bytes, const std::vector<std::size_t>& starts = {}) {
    return decoder::DecodeStream(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), starts);
}

// A standard job sets every page up afresh: pages of other sizes, colour
// spaces and depths follow one another.
TEST(FilterPages, EachPageKeepsItsOwnFormat) {
    const std::string folder = TestFolder("filter-page-formats");
    const std::string raster = RawRaster(CUPS_CSPACE_K, 8, 0, 400, 32, 32 * 400) +
                               RawRaster(CUPS_CSPACE_RGB, 16, 0, 900, 20, 20 * 900 * 6).substr(4) +
                               RawRaster(CUPS_CSPACE_CMYK, 1, 0, 64, 16, 16 * 32).substr(4);
    WriteFile(folder + "/pages.ras", raster);
    const ProgramRun run = RunProgram({FilterPath(), "--index", folder + "/pages.json", "6", "tester", "formats", "1",
                                       "InkbandEntry=K", folder + "/pages.ras"},
                                      "", folder + "/pages.prn");
    ASSERT_EQ(run.status, 0) << run.errors;
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/pages.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), 3u);
    EXPECT_EQ(index.pages[0].width, 400);
    EXPECT_EQ(index.pages[1].width, 900);
    EXPECT_EQ(index.pages[2].width, 64);
    const decoder::StreamDecode decoded = Decode(ReadFile(folder + "/pages.prn"), IndexStarts(folder + "/pages.json"));
    EXPECT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.stats.jobHeaders, 3);
}

TEST(FilterCopies, PrintEveryPageOnceForEachCopy) {
    ASSERT_FALSE(TestPageRaster().empty());
    const std::string folder = TestFolder("filter-copies");
    const ProgramRun run = RunProgram({FilterPath(), "--index", folder + "/copies.json", "4", "tester", "copies", "2",
                                       "InkbandEntry=H", TestPageRaster()},
                                      "", folder + "/copies.prn");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* line : {"PAGE: 1 1\n", "PAGE: 2 1\n", "PAGE: 3 1\n", "PAGE: 4 1\n"}) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << line << run.errors;
    }
    const decoder::StreamDecode decoded = Decode(ReadFile(folder + "/copies.prn"), IndexStarts(folder + "/copies.json"));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 4u);
    EXPECT_EQ(decoded.pages[2].planes, decoded.pages[0].planes);
    EXPECT_EQ(decoded.pages[3].planes, decoded.pages[1].planes);
}

// CUPS' page-ranges pick pages of each copy: the second page of both copies.
TEST(FilterCopies, PageRangesPickThePagesOfEachCopy) {
    ASSERT_FALSE(TestPageRaster().empty());
    const std::string folder = TestFolder("filter-page-ranges");
    const ProgramRun all = RunProgram({FilterPath(), "--index", folder + "/all.json", "4", "tester", "copies", "1",
                                       "InkbandEntry=H", TestPageRaster()},
                                      "", folder + "/all.prn");
    ASSERT_EQ(all.status, 0) << all.errors;
    const ProgramRun run = RunProgram({FilterPath(), "--index", folder + "/picked.json", "4", "tester", "copies", "2",
                                       "InkbandEntry=H page-ranges=2", TestPageRaster()},
                                      "", folder + "/picked.prn");
    ASSERT_EQ(run.status, 0) << run.errors;
    const decoder::StreamDecode whole = Decode(ReadFile(folder + "/all.prn"), IndexStarts(folder + "/all.json"));
    const decoder::StreamDecode picked = Decode(ReadFile(folder + "/picked.prn"), IndexStarts(folder + "/picked.json"));
    ASSERT_TRUE(whole.ok && picked.ok) << whole.error << picked.error;
    ASSERT_EQ(whole.pages.size(), 2u);
    ASSERT_EQ(picked.pages.size(), 2u);
    EXPECT_EQ(picked.pages[0].planes, whole.pages[1].planes);
    EXPECT_EQ(picked.pages[1].planes, whole.pages[1].planes);
    const ProgramRun bad = RunProgram({FilterPath(), "4", "tester", "copies", "1", "page-ranges=x", TestPageRaster()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.errors.find("ERROR: option page-ranges=x: 'x' of 'x' is no page or range of pages"), std::string::npos)
        << bad.errors;
}

// SIGTERM while the raster is still arriving: the filter stops between two
// module calls, so its stream is the start of the whole job's stream, cut
// after a whole command, and it says so without an error.
TEST(FilterCancel, StopsBetweenModuleCallsOnAWholeCommand) {
    ASSERT_FALSE(TestPageRaster().empty());
    std::signal(SIGPIPE, SIG_IGN);
    const std::string folder = TestFolder("filter-cancel");
    const ProgramRun whole = RunProgram({FilterPath(), "5", "tester", "cancel", "1", "", TestPageRaster()});
    ASSERT_EQ(whole.status, 0) << whole.errors;
    const std::string raster = ReadFile(TestPageRaster());

    int ends[2];
    ASSERT_TRUE(system::MakePipe(ends));
    std::FILE* output = std::fopen((folder + "/cancel.prn").c_str(), "wb");
    std::FILE* errors = std::fopen((folder + "/cancel.err").c_str(), "wb");
    system::ChildProcess filter;
    system::ChildStreams streams{ends[0], fileno(output), fileno(errors)};
    ASSERT_TRUE(filter.Start({FilterPath(), "5", "tester", "cancel", "1", ""}, streams));
    close(ends[0]);
    // The header and a third of the first page, then the signal, then the rest.
    const std::size_t first = 4 + sizeof(cups_page_header2_t) + 100 * kLine;
    ASSERT_EQ(write(ends[1], raster.data(), first), static_cast<ssize_t>(first));
    // Once it says it prints page 1, its handler is in place.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadFile(folder + "/cancel.err").find("Printing page 1") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    filter.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const ssize_t rest = write(ends[1], raster.data() + first, raster.size() - first);
    (void)rest;
    close(ends[1]);
    int status = -1;
    ASSERT_TRUE(filter.WaitFor(60, status));
    std::fclose(output);
    std::fclose(errors);

    const std::string messages = ReadFile(folder + "/cancel.err");
    EXPECT_EQ(status, 1) << messages;
    EXPECT_NE(messages.find("INFO: Job cancelled"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("ERROR:"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("PAGE: 2"), std::string::npos) << messages;
    const std::string stream = ReadFile(folder + "/cancel.prn");
    ASSERT_LT(stream.size(), whole.output.size());
    EXPECT_EQ(whole.output.compare(0, stream.size(), stream), 0) << "not the start of the whole job's stream";
    const decoder::StreamDecode decoded = Decode(stream);
    EXPECT_TRUE(decoded.ok || decoded.errorOffset == stream.size())
        << "cut inside a command at " << decoded.errorOffset << ": " << decoded.error;
}

// The test page as PDF, made by Ghostscript once.
const std::string& TestPagePdf() {
    static const std::string path = [] {
        const std::string pdf = TestFolder("test-page-pdf") + "/page.pdf";
        return MakeTestPagePdf(pdf).empty() ? pdf : std::string();
    }();
    return path;
}

struct PreFilterCase {
    const char* name;
    bool pdf;             // else PostScript
    bool onStandardInput;
    bool withPpd;
    const char* copies;
    const char* options;
    std::size_t pages;
    int32_t width;        // pixels across, from the resolution and paper
};

void PrintTo(const PreFilterCase& c, std::ostream* out) { *out << c.name; }

class PreFilterPrints : public testing::TestWithParam<PreFilterCase> {};

// gstoinkband renders with Ghostscript at what the PPD and the options say
// and prints the raster as rastertoinkband does.
TEST_P(PreFilterPrints, DocumentsAtTheQueuesSettings) {
    const PreFilterCase& c = GetParam();
    const std::string document = c.pdf ? TestPagePdf() : TestPagePath();
    ASSERT_FALSE(document.empty());
    const std::string folder = TestFolder(std::string("prefilter-") + c.name);
    std::vector<std::string> argv = {PreFilterPath(), "--index", folder + "/job.json", "9", "tester", "document",
                                     c.copies, c.options};
    if (!c.onStandardInput) argv.push_back(document);
    std::vector<std::string> environment = {"TMPDIR=" + folder};
    if (c.withPpd) environment.push_back("PPD=" + PpdPath());
    const ProgramRun run = RunProgram(argv, c.onStandardInput ? document : "", folder + "/job.prn", environment);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("PAGE: " + std::to_string(c.pages) + " 1\n"), std::string::npos) << run.errors;
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), c.pages);
    EXPECT_EQ(index.pages[0].width, c.width);
    const decoder::StreamDecode decoded = Decode(ReadFile(folder + "/job.prn"), IndexStarts(folder + "/job.json"));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.pages.size(), c.pages);
    // The spooled copy of standard input is gone.
    std::size_t left = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) left += file.path().filename().string().rfind("gstoinkband", 0) == 0;
    EXPECT_EQ(left, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    PdfAndPostScript, PreFilterPrints,
    testing::Values(
        // The PPD's paper and resolution: the whole sheet of 4 x 6 inches at
        // 300 dpi (Ghostscript does not see the PPD, which would have it
        // render the printable area only).
        PreFilterCase{"pdf_with_the_ppd", true, false, true, "1", "PageSize=4x6 Resolution=300dpi InkbandEntry=K", 2,
                      1200},
        // Copies of a document on standard input: spooled, then rendered
        // twice.
        PreFilterCase{"postscript_on_standard_input_two_copies", false, true, true, "2",
                      "PageSize=4x6 Resolution=300dpi ColorModel=Gray InkbandEntry=E", 4, 1200},
        // No PPD: 360 dpi and each page's own size (4 x 3 inches).
        PreFilterCase{"postscript_without_a_ppd", false, false, false, "1", "InkbandEntry=B", 2, 1440}),
    [](const testing::TestParamInfo<PreFilterCase>& param) { return std::string(param.param.name); });

// The queue's print-quality picks the quality's entry and resolution (black
// ink alone in the grey colour model); an entry or resolution the job names
// replaces the quality's.
TEST(PreFilter, PrintsEachQualityWithItsEntryAndResolution) {
    const struct {
        const char* options;
        char entry;
        int32_t width;  // 4 inches across
    } cases[] = {
        {"print-quality=3", 'B', 1200},
        {"print-quality=4", 'K', 1440},
        {"print-quality=5", 'N', 2880},
        {"print-quality=5 ColorModel=Gray", 'E', 2880},
        {"print-quality=3 ColorModel=Black", 'D', 1200},
        {"print-quality=5 InkbandEntry=C Resolution=300dpi", 'C', 1200},
    };
    const std::string folder = TestFolder("prefilter-quality");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const ProgramRun run = RunProgram({PreFilterPath(), "--index", folder + "/job.json", "9", "tester", "document",
                                           "1", std::string("PageSize=4x6 ") + c.options, TestPagePath()},
                                          "", folder + "/job.prn", {"PPD=" + PpdPath()});
        ASSERT_EQ(run.status, 0) << run.errors;
        kit::PageIndex index;
        std::string error;
        ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
        ASSERT_FALSE(index.pages.empty());
        EXPECT_EQ(index.pages[0].entry, c.entry);
        EXPECT_EQ(index.pages[0].width, c.width);
    }
}

// What goes wrong with a document on the queue is told once, on the last
// ERROR: line (the one CUPS shows), with its real reason.
struct PreFilterRefusal {
    const char* name;
    std::string document;  // written to the test's folder; "" for the test page
    const char* options;
    bool onStandardInput;
    const char* reason;    // a part of the last ERROR: line
};

void PrintTo(const PreFilterRefusal& c, std::ostream* out) { *out << c.name; }

class PreFilterRefuses : public testing::TestWithParam<PreFilterRefusal> {};

TEST_P(PreFilterRefuses, WithTheRealReasonLast) {
    const PreFilterRefusal& c = GetParam();
    const std::string folder = TestFolder(std::string("prefilter-refuse-") + c.name);
    std::string document = TestPagePath();
    if (!c.document.empty() || c.onStandardInput) {
        document = folder + "/document";
        WriteFile(document, c.document);
    }
    std::vector<std::string> argv = {PreFilterPath(), "9", "tester", "document", "1", c.options};
    if (!c.onStandardInput) argv.push_back(document);
    const ProgramRun run = RunProgram(argv, c.onStandardInput ? document : "", "", {"TMPDIR=" + folder});
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::size_t last = run.errors.rfind("ERROR: ");
    ASSERT_NE(last, std::string::npos) << run.errors;
    const std::string line = run.errors.substr(last, run.errors.find('\n', last) - last);
    EXPECT_NE(line.find(c.reason), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("ERROR: "), last) << "one ERROR: line: " << run.errors;
    EXPECT_EQ(run.errors.find("exit status 141"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PreFilterRefuses,
    testing::Values(
        PreFilterRefusal{"broken_pdf", "%PDF-1.4\nthis is no PDF\n", "", false, "Ghostscript"},
        PreFilterRefusal{"truncated_pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog", "", false, "Ghostscript"},
        PreFilterRefusal{"empty_on_standard_input", "", "", true,
                         "the document on standard input is empty: there is nothing to print"},
        PreFilterRefusal{"no_page", "%!PS\n", "", false, "Ghostscript rendered no page of"},
        // The job refuses the page; Ghostscript, stopped, is no failure of its own.
        PreFilterRefusal{"page_too_wide_for_the_entry", "", "InkbandEntry=K PageSize=A4 Resolution=1200dpi", false,
                         "page 1 is 9921 pixels wide at 1200 dpi; entry K takes lines of at most 7740 pixels: its "
                         "4-bit C plane holds 16 lines a band of up to 3870 bytes each in a band buffer of 62464 "
                         "bytes; it fits at 936 dpi or less, in entries A, B, D, E, F and G, or on narrower paper "
                         "(A5, A6, 4x6 or 5x7)"}),
    [](const testing::TestParamInfo<PreFilterRefusal>& param) { return std::string(param.param.name); });

// An option value the queue does not know is named on a WARNING: line, and
// the job prints with the default.
TEST(PreFilter, WarnsOfOptionValuesTheQueueDoesNotKnow) {
    const struct {
        const char* options;
        bool withPpd;
        const char* warning;
    } cases[] = {
        {"PageSize=Foo", true, "WARNING: option PageSize=Foo is not one of the queue's (Letter, "},
        {"Resolution=123dpi", true, "WARNING: option Resolution=123dpi is not one of the queue's (300dpi, "},
        {"ColorModel=Purple", true, "WARNING: option ColorModel=Purple is not one of the queue's (RGB, CMYK, Gray, Black); its default RGB is used"},
        {"media=Foo", true, "WARNING: option media=Foo is not one of the queue's"},
        {"PageSize=Foo", false, "WARNING: option PageSize=Foo is not a paper size it knows; each page keeps its own size"},
        {"print-quality=9", true, "WARNING: option print-quality=9 is not a print quality (3 draft, 4 normal, 5 high)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::vector<std::string> environment;
        if (c.withPpd) environment.push_back("PPD=" + PpdPath());
        const ProgramRun run = RunProgram({PreFilterPath(), "9", "tester", "document", "1",
                                           std::string("InkbandEntry=D ") + c.options, TestPagePath()},
                                          "", "", environment);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
        EXPECT_FALSE(run.output.empty());
    }
    // Known values warn of nothing.
    const ProgramRun run = RunProgram({PreFilterPath(), "9", "tester", "document", "1",
                                       "InkbandEntry=D PageSize=A4 Resolution=300dpi ColorModel=Gray", TestPagePath()},
                                      "", "", {"PPD=" + PpdPath()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("WARNING:"), std::string::npos) << run.errors;
}

TEST(PreFilter, NamesTheGhostscriptPackageWhenThereIsNoGhostscript) {
    const std::string folder = TestFolder("prefilter-no-gs");
    const ProgramRun run =
        RunProgram({PreFilterPath(), "1", "tester", "document", "1", "", TestPagePath()}, "", "", {"PATH=" + folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("ERROR: Ghostscript (gs) is not installed: install the Debian package ghostscript"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(run.output.empty());
}

// The corner-mark pages (one mark by the page's top left corner) as
// documents and as images (PNG at 150 dpi, a JPEG of the same pixels), made
// once: portrait 4 x 6 inches and landscape 6 x 4.
struct CornerMarkFiles {
    std::string portraitPs, landscapePs, portraitPng, landscapePng, portraitJpeg;
};

const CornerMarkFiles& CornerMarks() {
    static const CornerMarkFiles files = [] {
        const std::string folder = TestFolder("corner-marks");
        CornerMarkFiles made{folder + "/portrait.ps", folder + "/landscape.ps", folder + "/portrait.png",
                             folder + "/landscape.png", folder + "/portrait.jpg"};
        WriteCornerMarkPage(made.portraitPs, 288, 432);
        WriteCornerMarkPage(made.landscapePs, 432, 288);
        if (!RenderPng(made.portraitPs, 150, made.portraitPng).empty() ||
            !RenderPng(made.landscapePs, 150, made.landscapePng).empty()) {
            return CornerMarkFiles{};
        }
        uint32_t width = 0, height = 0;
        int components = 0;
        std::vector<std::vector<unsigned char>> rows;
        if (!ReadPngPixels(made.portraitPng, width, height, components, rows).empty()) return CornerMarkFiles{};
        WriteJpegRows(made.portraitJpeg, components, width, height, rows, 150);
        return made;
    }();
    return files;
}

enum class Mark { kPortraitPs, kLandscapePs, kPortraitPng, kLandscapePng, kPortraitJpeg };

struct LayoutCase {
    const char* name;
    Mark input;
    const char* options;  // beside InkbandEntry=D Resolution=300dpi
    double x, y;          // where the mark's centre lands, in pixels at 300 dpi
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class PagesAreLaidOut : public testing::TestWithParam<LayoutCase> {};

// Where the mark lands says how the page was scaled and turned (fitting
// into the printable area, 38 pixels in from each edge at 300 dpi): a quarter
// counter-clockwise (landscape) takes the page's top left corner to the
// sheet's bottom left, a quarter clockwise (reverse landscape) to its top
// right, a half turn (reverse portrait) to its bottom right.
TEST_P(PagesAreLaidOut, AsScalingAndOrientationAsk) {
    const LayoutCase& c = GetParam();
    const CornerMarkFiles& files = CornerMarks();
    ASSERT_FALSE(files.portraitJpeg.empty());
    const std::string inputs[] = {files.portraitPs, files.landscapePs, files.portraitPng, files.landscapePng,
                                  files.portraitJpeg};
    const bool document = c.input == Mark::kPortraitPs || c.input == Mark::kLandscapePs;
    const ProgramRun run =
        RunProgram({document ? PreFilterPath() : ImageFilterPath(), "9", "tester", "layout", "1",
                    std::string("InkbandEntry=D Resolution=300dpi ") + c.options, inputs[static_cast<int>(c.input)]},
                   "", "", {"PPD=" + PpdPath()});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("WARNING:"), std::string::npos) << run.errors;
    double x = 0, y = 0;
    ASSERT_EQ(InkCentre(run.output, x, y), "");
    EXPECT_NEAR(x, c.x, 1.5);
    EXPECT_NEAR(y, c.y, 1.5);
}

// On 4 x 6 inches (1200 x 1800 pixels) unless said: the mark 150 pixels in
// from the page's corner at its own size; a landscape page fitted to the
// portrait sheet is scaled by 2/3 and centred (4 x 2.667 inches, from 500
// pixels down). On 5 x 7 inches (1500 x 2100) a portrait 4 x 6 page fitted
// is scaled by 7/6 (from 50 pixels across), filled by 5/4 (from 75 pixels
// above the sheet).
INSTANTIATE_TEST_SUITE_P(
    ImagesAndDocuments, PagesAreLaidOut,
    testing::Values(
        LayoutCase{"png_actual_size", Mark::kPortraitPng, "PageSize=4x6 print-scaling=none", 150, 150},
        LayoutCase{"jpeg_actual_size", Mark::kPortraitJpeg, "PageSize=4x6 print-scaling=none", 150, 150},
        LayoutCase{"png_reverse_portrait", Mark::kPortraitPng, "PageSize=4x6 orientation-requested=6", 1021.5, 1602.5},
        // A landscape image is turned to the paper by itself, a quarter
        // counter-clockwise, unless an orientation says otherwise.
        LayoutCase{"landscape_png_turned_to_the_paper", Mark::kLandscapePng, "PageSize=4x6", 178.5, 1602.5},
        LayoutCase{"landscape_png_reverse_landscape", Mark::kLandscapePng, "PageSize=4x6 orientation-requested=5",
                   1021.5, 197.5},
        LayoutCase{"landscape_png_kept_portrait_and_fitted", Mark::kLandscapePng,
                   "PageSize=4x6 orientation-requested=3 print-scaling=fit", 131.5, 618.5},
        LayoutCase{"png_fitted_to_larger_paper", Mark::kPortraitPng, "PageSize=5x7 print-scaling=fit", 243.5, 206.5},
        LayoutCase{"png_fit_to_page", Mark::kPortraitPng, "PageSize=5x7 fit-to-page=true", 243.5, 206.5},
        LayoutCase{"png_filling_larger_paper", Mark::kPortraitPng, "PageSize=5x7 print-scaling=fill", 216, 160},
        // auto: an image smaller than the paper keeps its size, centred.
        LayoutCase{"png_auto_on_larger_paper", Mark::kPortraitPng, "PageSize=5x7", 300, 300},
        LayoutCase{"png_fit_to_page_false", Mark::kPortraitPng, "PageSize=5x7 fit-to-page=false", 300, 300},
        LayoutCase{"document_fitted_to_the_printable_area", Mark::kPortraitPs, "PageSize=4x6", 178.5, 197},
        // Ghostscript's fitting turns a landscape page to portrait paper by
        // itself, the same way as landscape does.
        LayoutCase{"landscape_document_turned_by_its_fitting", Mark::kLandscapePs, "PageSize=4x6", 178.5, 1603},
        LayoutCase{"landscape_document_landscape", Mark::kLandscapePs, "PageSize=4x6 orientation-requested=4",
                   178.5, 1602.5},
        LayoutCase{"landscape_document_reverse_landscape", Mark::kLandscapePs,
                   "PageSize=4x6 orientation-requested=5", 1021.5, 197.5},
        LayoutCase{"document_landscape_fitted", Mark::kPortraitPs, "PageSize=4x6 orientation-requested=4", 131.5, 1180.5},
        LayoutCase{"document_reverse_portrait", Mark::kPortraitPs,
                   "PageSize=4x6 orientation-requested=reverse-portrait print-scaling=none", 1050, 1650},
        LayoutCase{"document_fitted_to_larger_paper", Mark::kPortraitPs, "PageSize=5x7 print-scaling=fit", 244, 206.5}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

// What goes wrong with an image is told on one ERROR: line, before any of
// the stream is written.
struct ImageRefusal {
    const char* name;
    std::string image;    // written to the test's folder; "-" for none at all
    bool onStandardInput;
    const char* reason;   // a part of the ERROR: line
};

void PrintTo(const ImageRefusal& c, std::ostream* out) { *out << c.name; }

class ImageFilterRefuses : public testing::TestWithParam<ImageRefusal> {};

TEST_P(ImageFilterRefuses, WithOneErrorAndNoStream) {
    const ImageRefusal& c = GetParam();
    const std::string folder = TestFolder(std::string("image-refuse-") + c.name);
    const std::string image = folder + "/image";
    if (c.image != "-") WriteFile(image, c.image);
    std::vector<std::string> argv = {ImageFilterPath(), "9", "tester", "image", "1", "InkbandEntry=D"};
    if (!c.onStandardInput) argv.push_back(image);
    const ProgramRun run = RunProgram(argv, c.onStandardInput ? image : "", "", {"TMPDIR=" + folder, "PPD=" + PpdPath()});
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::size_t error = run.errors.find("ERROR: ");
    ASSERT_NE(error, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.rfind("ERROR: "), error) << "one ERROR: line: " << run.errors;
    EXPECT_NE(run.errors.find(c.reason, error), std::string::npos) << run.errors;
    EXPECT_TRUE(run.output.empty());
    EXPECT_EQ(run.errors.find("PAGE:"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageFilterRefuses,
    testing::Values(
        ImageRefusal{"empty", "", false, "image is empty: there is nothing to print"},
        ImageRefusal{"empty_on_standard_input", "", true,
                     "the image on standard input is empty: there is nothing to print"},
        ImageRefusal{"missing", "-", false, "cannot read "},
        ImageRefusal{"text", "hello\n", false, "image is not a PNG, JPEG or TIFF image"},
        ImageRefusal{"pdf", "%PDF-1.4\n", false, "image is not a PNG, JPEG or TIFF image: it is PDF"},
        ImageRefusal{"pdf_on_standard_input", "%PDF-1.4\n", true,
                     "the image on standard input is not a PNG, JPEG or TIFF image: it is PDF"},
        ImageRefusal{"cut_png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), false,
                     "image is a broken PNG image"}),
    [](const testing::TestParamInfo<ImageRefusal>& param) { return std::string(param.param.name); });

// An image on standard input is spooled once and printed for each copy, a
// TIFF file's every image a page; the spooled copy is gone afterwards.
TEST(ImageFilter, PrintsEveryImageOfEachCopyFromStandardInput) {
    const std::string folder = TestFolder("image-copies");
    const std::string tiff = folder + "/pages.tif";
    auto grey = [](uint32_t) { return std::vector<unsigned char>(64, 100); };
    WriteTiff(tiff, {TiffImage{64, 48, 1, 8, 1 /* min-is-black */, false, false, grey},
                     TiffImage{48, 64, 1, 8, 1, false, false, grey}},
              72);
    const ProgramRun run = RunProgram({ImageFilterPath(), "--index", folder + "/job.json", "9", "tester", "pages", "2",
                                       "InkbandEntry=E PageSize=4x6 Resolution=300dpi"},
                                      tiff, folder + "/job.prn", {"TMPDIR=" + folder, "PPD=" + PpdPath()});
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* line : {"INFO: Laying the TIFF image on 1200 x 1800 pixels at 300 dpi\n", "PAGE: 4 1\n"}) {
        EXPECT_NE(run.errors.find(line), std::string::npos) << line << run.errors;
    }
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), 4u);
    for (const kit::IndexedPage& page : index.pages) {
        EXPECT_EQ(page.width, 1200);
        EXPECT_EQ(page.lines, 1800);
    }
    const decoder::StreamDecode decoded = Decode(ReadFile(folder + "/job.prn"), IndexStarts(folder + "/job.json"));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 4u);
    EXPECT_EQ(decoded.pages[2].planes, decoded.pages[0].planes);
    EXPECT_EQ(decoded.pages[3].planes, decoded.pages[1].planes);
    std::size_t left = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        left += file.path().filename().string().rfind("imagetoinkband", 0) == 0;
    }
    EXPECT_EQ(left, 0u);
}

// Whether `plane` of the stream's one page has any ink.
bool PlaneHasInk(const decoder::StreamDecode& decoded, unsigned char plane) {
    const auto lines = decoded.pages[0].planes.find(plane);
    if (lines == decoded.pages[0].planes.end()) return false;
    for (const auto& [number, bytes] : lines->second) {
        for (const unsigned char byte : bytes) {
            if (byte != 0) return true;
        }
    }
    return false;
}

// The queue's colour model decides: a red image prints with magenta and
// yellow in colour, and with black alone in grey.
TEST(ImageFilter, PrintsInTheQueuesColourModel) {
    const std::string folder = TestFolder("image-colour-model");
    const std::string red = folder + "/red.png";
    std::vector<std::vector<unsigned char>> rows(40);
    for (auto& row : rows) {
        for (int x = 0; x < 60; ++x) row.insert(row.end(), {255, 0, 0});
    }
    WritePng(red, 2 /* RGB */, 8, 60, 40, rows, false, 72);
    for (const char* model : {"RGB", "Gray"}) {
        SCOPED_TRACE(model);
        const bool grey = std::string(model) == "Gray";
        const ProgramRun run = RunProgram({ImageFilterPath(), "9", "tester", "red", "1",
                                           std::string("InkbandEntry=C PageSize=4x6 Resolution=300dpi ColorModel=") + model,
                                           red},
                                          "", "", {"PPD=" + PpdPath()});
        ASSERT_EQ(run.status, 0) << run.errors;
        const decoder::StreamDecode decoded = Decode(run.output);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.pages.size(), 1u);
        EXPECT_FALSE(PlaneHasInk(decoded, 'C'));
        EXPECT_EQ(PlaneHasInk(decoded, 'M'), !grey);
        EXPECT_EQ(PlaneHasInk(decoded, 'Y'), !grey);
        EXPECT_EQ(PlaneHasInk(decoded, 'K'), grey);
    }
}

// A layout value the filters do not know is named on a WARNING: line, and
// the job prints with the default; the known values warn of nothing.
TEST(PageLayoutOptions, UnknownValuesAreNamedByBothFilters) {
    const CornerMarkFiles& files = CornerMarks();
    ASSERT_FALSE(files.portraitPng.empty());
    const struct {
        const char* options;
        const char* warning;  // "" for none
    } cases[] = {
        {"print-scaling=zoom", "WARNING: option print-scaling=zoom is not one of auto, auto-fit, fill, fit, none; auto is used\n"},
        {"fit-to-page=perhaps", "WARNING: option fit-to-page=perhaps is not true or false; it is not used\n"},
        {"orientation-requested=7",
         "WARNING: option orientation-requested=7 is not one of 3 (portrait), 4 (landscape), 5 (reverse landscape), 6 "
         "(reverse portrait); no orientation is asked for\n"},
        {"print-scaling=Auto-Fit fit-to-page=no orientation-requested=landscape", ""},
    };
    for (const auto& c : cases) {
        for (const std::string& program : {PreFilterPath(), ImageFilterPath()}) {
            SCOPED_TRACE(std::string(c.options) + " " + program);
            const bool image = program == ImageFilterPath();
            const ProgramRun run = RunProgram({program, "9", "tester", "layout", "1",
                                               std::string("InkbandEntry=D PageSize=4x6 ") + c.options,
                                               image ? files.portraitPng : files.portraitPs},
                                              "", "", {"PPD=" + PpdPath()});
            EXPECT_EQ(run.status, 0) << run.errors;
            if (*c.warning == '\0') {
                EXPECT_EQ(run.errors.find("WARNING:"), std::string::npos) << run.errors;
            } else {
                EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
            }
            EXPECT_FALSE(run.output.empty());
        }
    }
}

// The queue's PPD, read by libcups: it offers every entry every page size at
// every resolution whose lines the entry takes, and no other combination.
TEST(QueuePpd, KeepsEachEntryFromPagesItsBandBuffersCannotTake) {
    ppd_file_t* ppd = ppdOpenFile(PpdPath().c_str());
    ASSERT_NE(ppd, nullptr);
    int refused = 0;
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        const int32_t limit = kit::EntryLineLimit(entry).pixels;
        for (const uint32_t dpi : filter::QueueResolutions()) {
            for (const printpath::PaperSize& size : printpath::PaperSizes()) {
                ppdMarkDefaults(ppd);
                ppdMarkOption(ppd, "InkbandEntry", std::string(1, entry.letter).c_str());
                ppdMarkOption(ppd, "Resolution", (std::to_string(dpi) + "dpi").c_str());
                ppdMarkOption(ppd, "PageSize", size.name);
                const double pixels = std::ceil(size.widthPoints * dpi / 72.0);
                EXPECT_EQ(ppdConflicts(ppd) != 0, pixels > limit)
                    << "entry " << entry.letter << ", " << size.name << " at " << dpi << " dpi: " << pixels << " pixels";
                refused += ppdConflicts(ppd) != 0;
            }
        }
    }
    ppdClose(ppd);
    EXPECT_GT(refused, 0);
}

// The PPD's printable areas are the paper table's: its margins on every
// size, none on the borderless ones, and the standard margins for a size of
// one's own.
TEST(QueuePpd, TakesItsPrintableAreasFromThePaperTable) {
    ppd_file_t* ppd = ppdOpenFile(PpdPath().c_str());
    ASSERT_NE(ppd, nullptr);
    int borderless = 0;
    for (const filter::QueueSheet& sheet : filter::QueueSheets()) {
        SCOPED_TRACE(sheet.name);
        const ppd_size_t* size = ppdPageSize(ppd, sheet.name.c_str());
        ASSERT_NE(size, nullptr);
        const printpath::Margins m = sheet.borderless ? printpath::Margins{} : sheet.size->margins;
        EXPECT_NEAR(size->left, m.left, 0.01);
        EXPECT_NEAR(size->bottom, m.bottom, 0.01);
        EXPECT_NEAR(size->width - size->right, m.right, 0.01);
        EXPECT_NEAR(size->length - size->top, m.top, 0.01);
        borderless += sheet.borderless;
    }
    EXPECT_EQ(borderless, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ppd->custom_margins[i], printpath::kMarginPoints, 0.01);
    ppdClose(ppd);
}

// A raster with ink to its edges: the filter cuts the margins and warns.
TEST(Filter, WarnsWhenItCutsMarksInTheMargins) {
    const std::string folder = TestFolder("filter-margins");
    WriteFile(folder + "/black.ps", "%!PS\n<< /PageSize [288 432] >> setpagedevice 0 0 288 432 rectfill showpage\n");
    printpath::GhostscriptRequest request;
    request.xdpi = request.ydpi = 72;
    request.space = printpath::ColourSpace::kSW;
    const std::string raster = folder + "/black.ras";
    const ProgramRun render =
        RunProgram(printpath::GhostscriptArguments(request, folder + "/black.ps"), "", raster);
    ASSERT_EQ(render.status, 0) << render.errors;
    const ProgramRun run = RunProgram({FilterPath(), "1", "tester", "black", "1", "InkbandEntry=D", raster});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("WARNING: page 1 has marks in the margins the printer cannot reach (1/8 inch from the "
                              "edges): they are cut; print-scaling=fit keeps the whole page inside"),
              std::string::npos)
        << run.errors;
}

}  // namespace
}  // namespace inkband::test
