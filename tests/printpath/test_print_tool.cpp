// inkband-print as a user runs it: its command line (help, version, strict
// numbers, paper sizes, errors that name what is wrong), PNG, JPEG, TIFF,
// raster and PDF input, standard output (never a terminal), and files that are never
// lost: an output that names an input or a file of another kind is refused,
// and a file output never looks complete unless the job is: after an error,
// a signal or a page too wide for the entry, nothing is left in the folder.
#include <gtest/gtest.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "kit/page_index.h"
#include "print_fixtures.h"
#include "system/child_process.h"

namespace inkband::test {
namespace {

// Sorts the names because a directory iterator gives them in no set order, and the tests compare
// the result with exact, alphabetically written lists. It does not descend into subfolders, and
// whatever the tool leaves behind shows up as one extra name.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder)) names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A 40 x 30 RGB image with a resolution of 100 dpi.
void WriteTestPng(const std::string& path) {
    // One row is 40 pixels of 3 bytes, 120 bytes in all.
    std::vector<std::vector<unsigned char>> rows(30, std::vector<unsigned char>(40 * 3));
    for (std::size_t y = 0; y < 30; ++y) {
        for (std::size_t x = 0; x < 40; ++x) {
            // Red rises to 39 * 6 = 234 and green to 29 * 8 = 232, so neither cast loses anything
            // and neighbouring pixels differ in both directions.
            rows[y][3 * x] = static_cast<unsigned char>(x * 6);
            rows[y][3 * x + 1] = static_cast<unsigned char>(y * 8);
            rows[y][3 * x + 2] = 128;
        }
    }
    // At 100 dpi the 40 x 30 pixels measure 0.4 x 0.3 inch, smaller than the papers the tests lay
    // the image on.
    WritePng(path, PNG_COLOR_TYPE_RGB, 8, 40, 30, rows, false, 100);
}

// One run of the tool and what it must give. The name becomes both the test's name and part of its
// folder's name, so it must be unique within the suite and hold only letters, digits and
// underscores.
struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* output;  // a part of standard output ("" for none expected)
    const char* errors;  // a part of standard error
};

// GoogleTest finds this overload through the type's namespace and uses it to show the parameter;
// without it a failure would print the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class PrintCommandLine : public testing::TestWithParam<CommandCase> {};

// Runs the tool once per case in a folder of its own, then checks the exit status, a part of each
// output stream and, after a failure, that the folder is as it was before the run.
TEST_P(PrintCommandLine, FollowsTheConventions) {
    const CommandCase& c = GetParam();
    const std::string folder = TestFolder(std::string("print-cli-") + c.name);
    // The name says PNG but the bytes do not, which is what the not_a_png case needs. It is also
    // the one file that may be there after a failed run.
    WriteFile(folder + "/photo.png", "this is no PNG");
    std::vector<std::string> argv = {PrintToolPath()};
    for (const std::string& argument : c.arguments) {
        // A leading @ stands for the test's folder: "@photo.png" becomes the folder's photo.png,
        // while "--dpi" passes unchanged. The table needs this because the folder is not known
        // until the test runs.
        argv.push_back(argument.find("@") == 0 ? folder + "/" + argument.substr(1) : argument);
    }
    // Each case names an output file, even those that should stop earlier, so that a run which
    // opened its output too soon would be caught by the listing below.
    argv.push_back("--output");
    argv.push_back(folder + "/out.prn");
    const ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    // A run that succeeds may leave out.prn, as built_in_page does, so the folder is compared for
    // failures only.
    if (c.status != 0) {
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"photo.png"}) << "something was left behind";
    }
}

// Status 2 marks a mistake found in the options, status 1 a job that cannot be done with its files
// or pages. Several numbers are chosen to catch one slip: 65587 is 65536 + 51 and would pass as 51
// if cut to 16 bits; 0x168 is 360, a valid resolution if hexadecimal were taken; 100 inches at 360
// dpi is 36000 pixels, above 32767. A4 is 210 mm, so 1200 dpi gives 9921 pixels, and 936 dpi gives
// 7738, just within the 7740 of entry K.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintCommandLine,
    testing::Values(
        CommandCase{"help", {"--help"}, 0, "Usage: inkband-print", ""},
        CommandCase{"version", {"--version"}, 0, "inkband-print 0.1.0", ""},
        CommandCase{"value_after_equals", {"--dpi=12x"}, 2, "", "--dpi: '12x' is not a whole number from 36 to 4800"},
        CommandCase{"no_wrap_to_16_bits", {"--group", "65587"}, 2, "",
                    "--group: '65587' is not a whole number from -32768 to 32767"},
        CommandCase{"no_octal", {"--dpi", "0x168"}, 2, "", "--dpi: '0x168' is not a whole number"},
        CommandCase{"no_such_entry", {"--entry", "Z"}, 2, "", "'Z' is not a mode entry A to N"},
        CommandCase{"unknown_option", {"--colour"}, 2, "", "--colour"},
        CommandCase{"zero_height", {"--page", "8.5x0"}, 2, "", "--page: the height '0' of '8.5x0' is not a length above 0"},
        CommandCase{"paper_name", {"--page", "A7"}, 2, "", "'A7' is neither a paper name (Letter, Legal"},
        CommandCase{"too_wide_a_line", {"--page", "100x11", "--dpi", "360"}, 2, "",
                    "--page 100x11: the width comes to 36000 pixels at 360 dpi; a line holds at most 32767"},
        CommandCase{"pages_of_a_file", {"--test-pages", "2", "@photo.png"}, 2, "",
                    "--test-pages applies to the built-in page only"},
        CommandCase{"page_range_backwards", {"--page-ranges", "1,3-2"}, 2, "",
                    "--page-ranges: '3-2' of '1,3-2' is no page or range of pages (as in 1-3,7,10-)"},
        CommandCase{"page_range_of_no_page", {"--test-pages", "2", "--page-ranges", "5-"}, 1, "",
                    "the pages 5- select none of the job's 2 pages"},
        CommandCase{"missing_file", {"@missing.png"}, 1, "", "missing.png: No such file or directory"},
        CommandCase{"not_a_png", {"@photo.png"}, 1, "",
                    "photo.png is not a PNG, JPEG or TIFF image, PDF, PostScript or CUPS/PWG raster file"},
        CommandCase{"settings_select_no_mode", {"--group", "0", "--grade", "0"}, 2, "",
                    "the settings select no mode entry (group 0, option A 0, grade 0"},
        CommandCase{"entry_given_twice", {"--entry", "A", "--entry", "B"}, 2, "", "--entry is given 2 times: give it once"},
        CommandCase{"unit_that_is_not_one", {"--page", "21x29.7cm"}, 2, "",
                    "the unit 'cm' of '21x29.7cm' is not one it takes: give inches (8.5x11, 8.5x11in) or millimetres"},
        CommandCase{"page_too_wide_for_the_entry", {"--entry", "K", "--page", "A4", "--dpi", "1200"}, 1, "",
                    "page 1 is 9921 pixels wide at 1200 dpi; entry K takes lines of at most 7740 pixels: its 4-bit C "
                    "plane holds 16 lines a band of up to 3870 bytes each in a band buffer of 62464 bytes; it fits at "
                    "936 dpi or less, in entries A, B, D, E, F and G, or on narrower paper (A5, A6, 4x6 or 5x7)"},
        CommandCase{"no_such_quality", {"--quality", "fine"}, 2, "", "--quality: fine not in {draft,normal,best}"},
        CommandCase{"borderless_on_plain_paper", {"--page", "A4", "--borderless"}, 2, "",
                    "--borderless: A4 does not print borderless; the papers that do: A6, 4x6, 5x7, 8x10"},
        CommandCase{"built_in_page", {"--page", "2x1", "--dpi", "100"}, 0, "",
                    "out.prn: entry K, 1 page, "}),
    [](const testing::TestParamInfo<CommandCase>& param) { return std::string(param.param.name); });

// Takes the page offsets from the index the tool wrote and hands them to the decoder, so a decode
// that succeeds also shows that index and stream agree on where the pages begin.
std::vector<std::size_t> Starts(const kit::PageIndex& index) {
    std::vector<std::size_t> starts;
    for (const kit::IndexedPage& page : index.pages) starts.push_back(page.offset);
    return starts;
}

// PNG, CUPS raster and PDF in one job: each file's pages in turn.
TEST(PrintTool, PrintsImagesRastersAndDocuments) {
    const std::string folder = TestFolder("print-files");
    WriteTestPng(folder + "/photo.png");
    printpath::GhostscriptRequest request;
    // The raster is made at the job's own 100 dpi, so its pages can keep their pixel size: 400 x
    // 300 is a page of 4 x 3 inches.
    request.xdpi = request.ydpi = 100;
    // These helpers return an error text, and an empty one means success; comparing with "" makes
    // the reason appear in the failure message.
    ASSERT_EQ(RenderTestPage(request, folder + "/page.ras"), "");
    ASSERT_EQ(MakeTestPagePdf(folder + "/page.pdf"), "");

    // The order of the files is the order of the pages: one from the image, two from the raster,
    // two from the document. That makes the five pages expected below.
    const ProgramRun run = RunProgram({PrintToolPath(), "--entry", "M", "--dpi", "100", "--page", "4x6",
                                       folder + "/photo.png", folder + "/page.ras", folder + "/page.pdf", "--output",
                                       folder + "/job.prn", "--index", folder + "/job.json"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("job.prn: entry M, 5 pages, "), std::string::npos) << run.errors;
    // The times and speeds differ from run to run, so only the fixed words around them are looked
    // for.
    EXPECT_NE(run.errors.find(" s in all ("), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(" MB/s of raster), "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(" s in the module"), std::string::npos) << run.errors;
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    // Stops here on a wrong count, since the loop below reads five pages by position.
    ASSERT_EQ(index.pages.size(), 5u);
    // The image on 4 x 6 inches; the raster at its own size; the document
    // fitted to 4 x 6 inches.
    const int32_t widths[5] = {400, 400, 400, 400, 400};
    // Width alone cannot tell the inputs apart, as all pages are 4 inches wide. The line counts
    // can: 600 is the 6-inch paper, and 300 shows that the raster's pages were not stretched to
    // it.
    const int32_t lines[5] = {600, 300, 300, 600, 600};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(index.pages[i].entry, 'M');
        EXPECT_EQ(index.pages[i].width, widths[i]) << i;
        EXPECT_EQ(index.pages[i].lines, lines[i]) << i;
    }
    // Reads the stream back with the decoder, so the pages are checked in the printed data itself
    // and not only in what the index claims.
    const std::string stream = ReadFile(folder + "/job.prn");
    const decoder::StreamDecode decoded = decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()),
                                                                stream.size(), Starts(index));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.pages.size(), 5u);
    // The full listing shows that the three inputs are still there and that no temporary file
    // outlived the job.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"job.json", "job.prn", "page.pdf", "page.ras", "photo.png"}));
}

// Print quality in words: each quality's entry and resolution, colour and
// black ink alone; best falls back to 600 dpi where 720 would be too wide a
// line for its entry; a letter or a resolution given replaces the quality's.
TEST(PrintTool, PrintsEachQualityWithItsEntryAndResolution) {
    // Width divided by paper width gives the resolution in use: on 2 inches, 600 pixels mean 300
    // dpi, 720 mean 360 and 1440 mean 720. On 11.5 inches, 720 dpi would need 8280 pixels, so 6900
    // shows the step down to 600 dpi. The rows without --quality expect the same as those for
    // normal.
    const struct {
        std::vector<std::string> options;
        char entry;
        int32_t width;  // of a 2-inch page, or 11.5 inches
    } cases[] = {
        {{"--quality", "draft"}, 'B', 600},
        {{"--quality", "normal"}, 'K', 720},
        {{}, 'K', 720},
        {{"--quality", "best"}, 'N', 1440},
        {{"--quality", "draft", "--grey"}, 'D', 600},
        {{"--quality", "normal", "--grey"}, 'E', 720},
        {{"--grey"}, 'E', 720},
        {{"--quality", "best", "--grey"}, 'E', 1440},
        {{"--quality", "best", "--page", "11.5x1"}, 'N', 6900},
        {{"--quality", "best", "--entry", "C"}, 'C', 1440},
        {{"--quality", "draft", "--dpi", "100"}, 'B', 200},
    };
    // All cases share one folder, so each run after the first also replaces the stream and the
    // index of the run before it.
    const std::string folder = TestFolder("print-quality");
    for (const auto& c : cases) {
        std::vector<std::string> argv = {PrintToolPath(), "--output", folder + "/job.prn", "--index", folder + "/job.json"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        // The 2 x 1 inch page is added only where a case names no paper, which leaves 11.5x1 as
        // the sole size of its run.
        if (std::find(argv.begin(), argv.end(), "--page") == argv.end()) argv.insert(argv.end(), {"--page", "2x1"});
        std::string trace;
        // Joins the options into the trace, because the cases carry no name and a failure would
        // otherwise not say which one it was.
        for (const std::string& option : c.options) trace += option + " ";
        SCOPED_TRACE(trace);
        const ProgramRun run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << run.errors;
        kit::PageIndex index;
        std::string error;
        ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
        ASSERT_EQ(index.pages.size(), 1u);
        EXPECT_EQ(index.pages[0].entry, c.entry);
        EXPECT_EQ(index.pages[0].width, c.width);
    }
}

// The columns and lines of `page` that hold ink in any plane: the first and
// one past the last.
struct InkBox {
    int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
};
// Joins the ink of all planes into one box. bitsPerPixel must divide 8 evenly, so that no pixel
// straddles two bytes, and must match the entry that was printed.
InkBox InkBoxOf(const decoder::DecodedPage& page, int bitsPerPixel) {
    InkBox box;
    for (const auto& [letter, lines] : page.planes) {
        for (const auto& [line, bytes] : lines) {
            for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
                // A zero byte holds no ink in any of its pixels. Passing it over also keeps blank
                // lines from widening the box from top to bottom.
                if (bytes[byte] == 0) continue;
                for (int pixel = 0; pixel < 8 / bitsPerPixel; ++pixel) {
                    // The leftmost pixel sits in the highest bits: at 1 bit a pixel the shifts run
                    // 7, 6, down to 0; at 4 bits they are 4 and 0.
                    const int shift = 8 - bitsPerPixel * (pixel + 1);
                    if (((bytes[byte] >> shift) & ((1 << bitsPerPixel) - 1)) == 0) continue;
                    // At 1 bit a pixel, pixel 1 of byte 3 is column 3 * 8 + 1 = 25, the first
                    // column inside the margin in the test below.
                    const int64_t x = static_cast<int64_t>(byte) * (8 / bitsPerPixel) + pixel;
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x + 1);
                }
                // The byte is not zero, so at least one of its pixels has ink and the line counts.
                // The explicit int64_t lets std::min and std::max accept the line number whatever
                // its own integer type.
                box.top = std::min<int64_t>(box.top, line);
                box.bottom = std::max<int64_t>(box.bottom, line + 1);
            }
        }
    }
    return box;
}

// The printer's margins, 1/8 inch (25 pixels at 200 dpi) along each edge of
// a 2 x 3 inch sheet: a black image fitted lies inside them; at its actual
// size, larger than the sheet, it is cut to them and the program says so;
// borderless on a photo paper it reaches every edge.
TEST(PrintTool, KeepsInkInsideThePrintableMargins) {
    const std::string folder = TestFolder("print-margins");
    // 500 x 700 pixels at 200 dpi are 2.5 x 3.5 inches, larger than the 2 x 3 inch sheet both
    // ways. Being black all over, the image shows its edges as the edges of the ink.
    const std::vector<std::vector<unsigned char>> black(700, std::vector<unsigned char>(500, 0));
    WritePng(folder + "/black.png", PNG_COLOR_TYPE_GRAY, 8, 500, 700, black, false, 200);
    // The sheet is 400 x 600 pixels, and 350 x 550 remain inside the margins. Fitting scales by
    // the smaller of 350/500 and 550/700, which is 0.7, giving 350 x 490; the 60 lines to spare
    // are halved, so ink runs from 25 + 30 = 55 to 545. At actual size the image fills the whole
    // printable area, 25 to 375 across and 25 to 575 down.
    const struct {
        const char* name;
        std::vector<std::string> options;
        InkBox ink;
        bool cutSaid;
    } cases[] = {
        {"fit", {"--page", "2x3"}, {25, 55, 375, 545}, false},  // 350 x 490, centred
        {"actual_size", {"--page", "2x3", "--actual-size"}, {25, 25, 375, 575}, true},
        {"borderless", {"--page", "4x6", "--borderless", "--actual-size"}, {0, 0, 500, 700}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {PrintToolPath(), "--entry", "D", "--dpi", "200", folder + "/black.png",
                                         "--output", folder + "/job.prn"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const ProgramRun run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << run.errors;
        // Compares whether the message was found with whether it is due, so a warning given
        // without need fails as surely as a missing one.
        EXPECT_EQ(run.errors.find("page 1 has marks in the margins the printer cannot reach (1/8 inch from the "
                                  "edges): they are cut; --fit keeps the whole page inside") != std::string::npos,
                  c.cutSaid)
            << run.errors;
        const std::string stream = ReadFile(folder + "/job.prn");
        // A one-page job has its page at offset 0, so no index is needed here.
        const decoder::StreamDecode decoded =
            decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), {0});
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.pages.size(), 1u);
        // Entry D is read at 1 bit a pixel; a wrong depth here would shift every column the box
        // reports.
        const InkBox box = InkBoxOf(decoded.pages[0], 1);
        // This case is checked by the size of the ink and not by its place: 500 x 700 means that
        // nothing of the image was cut or scaled.
        if (std::string(c.name) == "borderless") {
            // The image, centred on the 800 x 1200 sheet, reaches its middle.
            EXPECT_EQ(box.right - box.left, 500);
            EXPECT_EQ(box.bottom - box.top, 700);
            continue;
        }
        EXPECT_EQ(box.left, c.ink.left);
        EXPECT_EQ(box.top, c.ink.top);
        EXPECT_EQ(box.right, c.ink.right);
        EXPECT_EQ(box.bottom, c.ink.bottom);
    }
}

// Page ranges pick pages of the whole job: the second of three identical
// pages is the stream of one such page alone; "2,4-" of five gives three.
TEST(PrintTool, PrintsThePagesItsRangesSelect) {
    const std::string folder = TestFolder("print-page-ranges");
    const std::vector<std::string> page = {PrintToolPath(), "--entry", "B", "--page", "2x1.5", "--dpi", "100"};
    // Copies the common arguments on each call, so the options of one run do not pile up in the
    // next.
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = page;
        argv.insert(argv.end(), more.begin(), more.end());
        return RunProgram(argv);
    };
    // With "-" the stream comes back in output while the messages stay in errors, so two streams
    // can be compared without files.
    const ProgramRun one = run({"--output", "-"});
    const ProgramRun second = run({"--test-pages", "3", "--page-ranges", "2", "--output", "-"});
    ASSERT_EQ(one.status, 0) << one.errors;
    ASSERT_EQ(second.status, 0) << second.errors;
    // Byte equality means that a page's data does not depend on its place in the job or on how
    // many pages were passed over. EXPECT_TRUE is used so that a failure does not print two binary
    // streams.
    EXPECT_TRUE(second.output == one.output);
    const ProgramRun some = run({"--test-pages", "5", "--page-ranges", "2,4-", "--output", folder + "/job.prn",
                                 "--index", folder + "/job.json"});
    ASSERT_EQ(some.status, 0) << some.errors;
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    // "2,4-" picks page 2 and then 4 to the end, which with five pages is 2, 4 and 5.
    EXPECT_EQ(index.pages.size(), 3u);
}

// JPEG and TIFF images print as PNG ones do: laid on the paper, every image
// of a TIFF file a page.
TEST(PrintTool, PrintsJpegAndTiffImages) {
    const std::string folder = TestFolder("print-jpeg-tiff");
    WriteJpeg(folder + "/photo.jpg", 3, {200, 30, 30}, 40, 30, 100, 1);
    // Gives the same grey row whatever number it is asked for; its 40 samples are enough for
    // either image, 40 or 30 wide.
    const auto grey = [](uint32_t) { return std::vector<unsigned char>(40, 90); };
    WriteTiff(folder + "/scan.tif",
              {TiffImage{40, 30, 1, 8, PHOTOMETRIC_MINISBLACK, false, false, grey},
               TiffImage{30, 40, 1, 8, PHOTOMETRIC_MINISBLACK, false, false, grey}},
              100);
    const ProgramRun run = RunProgram({PrintToolPath(), "--entry", "K", "--dpi", "100", "--page", "4x6",
                                       folder + "/photo.jpg", folder + "/scan.tif", "--output", folder + "/job.prn",
                                       "--index", folder + "/job.json"});
    ASSERT_EQ(run.status, 0) << run.errors;
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    // One page comes from the JPEG file and two from the TIFF file; a reader that stopped at the
    // first TIFF image would give two in all.
    ASSERT_EQ(index.pages.size(), 3u);
    // The expected size is that of the paper, 4 x 6 inches at 100 dpi, and not that of the small
    // images.
    for (const kit::IndexedPage& page : index.pages) {
        EXPECT_EQ(page.width, 400);
        EXPECT_EQ(page.lines, 600);
    }
    const std::string stream = ReadFile(folder + "/job.prn");
    const decoder::StreamDecode decoded = decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()),
                                                                stream.size(), Starts(index));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Sizes alone would be right for blank sheets too, so each decoded page must also hold at
    // least one plane.
    for (const decoder::DecodedPage& page : decoded.pages) EXPECT_FALSE(page.planes.empty()) << "a page without ink";
}

// A form feed sends a page's last band only when it lies wholly within the
// page length it is given; the print path gives the length in whole bands, so
// a borderless 4 x 6 inch page of 600 lines in an entry of 16 lines a band
// keeps its last 8 lines.
TEST(PrintTool, AFormFeedPageKeepsItsLastPartialBand) {
    const std::string folder = TestFolder("print-form-feed-band");
    // Black down to the last line, so the bottom edge of the page has ink that can go missing.
    const std::vector<std::vector<unsigned char>> black(600, std::vector<unsigned char>(400 * 3, 0));
    WritePng(folder + "/black.png", PNG_COLOR_TYPE_RGB, 8, 400, 600, black, false, 100);
    // The standard job goes first and shows that the page and the check are sound by themselves;
    // the form-feed job must then give the same result.
    for (const bool formFeed : {false, true}) {
        SCOPED_TRACE(formFeed ? "form-feed job" : "standard job");
        std::vector<std::string> arguments = {PrintToolPath(), "--entry", "K", "--dpi", "100", "--page", "4x6", "--borderless",
                                              folder + "/black.png", "--output", folder + "/job.prn",
                                              "--index", folder + "/job.json"};
        if (formFeed) arguments.push_back("--form-feed");
        const ProgramRun run = RunProgram(arguments);
        ASSERT_EQ(run.status, 0) << run.errors;
        kit::PageIndex index;
        std::string error;
        ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
        ASSERT_EQ(index.pages.size(), 1u);
        // The case depends on this number: 600 lines are 37 full bands of 16, which is 592, and 8
        // lines over. A length that is a multiple of 16 would have no partial band to lose.
        ASSERT_EQ(index.pages[0].lines, 600);
        const std::string stream = ReadFile(folder + "/job.prn");
        const decoder::StreamDecode decoded = decoder::DecodeStream(
            reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), Starts(index));
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.pages.size(), 1u);
        int64_t lastInked = -1;
        for (const auto& [letter, lines] : decoded.pages[0].planes) {
            // The lines are ordered by number, so the last key is the lowest line on the page. An
            // empty plane has no last element and must be passed over first.
            if (!lines.empty()) lastInked = std::max(lastInked, lines.rbegin()->first);
        }
        // Lines count from 0, so 599 is the last of 600. Losing the partial band would give at
        // most 591.
        EXPECT_EQ(lastInked, 599);
    }
}

// Runs one job twice with only --output changed, so any difference between the streams comes from
// the way they are written.
TEST(PrintTool, WritesTheSameStreamToStandardOutput) {
    const std::string folder = TestFolder("print-stdout");
    const ProgramRun file = RunProgram({PrintToolPath(), "--entry", "G", "--page", "3x2", "--dpi", "120", "--test-pages", "2",
                                        "--form-feed", "--output", folder + "/job.prn"});
    ASSERT_EQ(file.status, 0) << file.errors;
    const ProgramRun piped = RunProgram({PrintToolPath(), "--entry", "G", "--page", "3x2", "--dpi", "120", "--test-pages",
                                         "2", "--form-feed", "--output", "-"});
    ASSERT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.output, ReadFile(folder + "/job.prn"));
    // The summary is looked for in standard error, as standard output must hold nothing but the
    // stream; the words "standard output" stand where a file's name would.
    EXPECT_NE(piped.errors.find("standard output: entry G, 2 pages"), std::string::npos) << piped.errors;
}

// No file is lost: a mistake on the command line leaves every file as it
// was and writes nothing; a job that fails leaves neither its stream nor its
// index. `@name` is a file of the test's folder.
struct FileCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* errors;                     // a part of standard error
    // Written in sorted order, since it is compared with FolderEntries as a whole.
    std::vector<std::string> filesAfter;    // the folder's files afterwards
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class PrintKeepsFiles : public testing::TestWithParam<FileCase> {};

// Fills a folder with one file of each kind, records their bytes, runs the case and then checks
// the names in the folder and the contents of the files that were there before.
TEST_P(PrintKeepsFiles, NoFileIsLost) {
    const FileCase& c = GetParam();
    const std::string folder = TestFolder(std::string("print-files-") + c.name);
    WriteTestPng(folder + "/photo.png");
    ASSERT_EQ(MakeTestPagePdf(folder + "/report.pdf"), "");
    // Lets the tool itself write old.prn, so that it is a true printer stream, the kind of file an
    // output may replace without --force.
    const ProgramRun stream = RunProgram({PrintToolPath(), "--page", "1x1", "--dpi", "72", "--output", folder + "/old.prn"});
    ASSERT_EQ(stream.status, 0) << stream.errors;
    // Taken after the set-up and before the run under test, so it holds the exact bytes of all
    // three files.
    std::map<std::string, std::string> before;
    for (const std::string& name : FolderEntries(folder)) before[name] = ReadFile(folder + "/" + name);

    // A small page, unless the case says otherwise.
    std::vector<std::string> argv = {PrintToolPath()};
    // Looks for the option as a whole argument, so the "--dpi=72" form would not be noticed. Only
    // job_that_fails brings its own paper and resolution.
    const auto gives = [&](const char* option) { return std::find(c.arguments.begin(), c.arguments.end(), option) != c.arguments.end(); };
    if (!gives("--page")) argv.insert(argv.end(), {"--page", "1x1"});
    if (!gives("--dpi")) argv.insert(argv.end(), {"--dpi", "72"});
    for (const std::string& argument : c.arguments) {
        // "@./photo.png" becomes the folder, "/./" and the name: the same file under another
        // spelling, which a plain comparison of texts would take for a different one.
        argv.push_back(argument.find('@') == 0 ? folder + "/" + argument.substr(1) : argument);
    }
    const ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    EXPECT_EQ(FolderEntries(folder), c.filesAfter);
    for (const auto& [name, bytes] : before) {
        // A file may change only if the run succeeded and the command line named it. After a
        // failure even a file given as --output must be as it was: report.pdf in
        // output_is_a_document is such a one.
        const bool replaced = c.status == 0 && std::find(argv.begin(), argv.end(), folder + "/" + name) != argv.end();
        if (!replaced) {
            EXPECT_TRUE(ReadFile(folder + "/" + name) == bytes) << name << " changed";
        }
    }
}

// The three files of the set-up in sorted order: what a case expects when nothing was added and
// nothing lost.
const std::vector<std::string> kFiles = {"old.prn", "photo.png", "report.pdf"};

// Cases with status 2 are refused for what the command line names; those with status 1 fail over a
// missing folder or a page too wide. old.json is the only name any case may add.
// force_replaces_a_document expects the same names as before, because report.pdf is replaced and
// not joined by a new file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintKeepsFiles,
    testing::Values(
        FileCase{"output_is_the_input", {"@report.pdf", "--output", "@report.pdf"}, 2,
                 "report.pdf is the input", kFiles},
        FileCase{"output_is_the_input_by_another_name", {"@photo.png", "--output", "@./photo.png"}, 2,
                 "printing would overwrite it", kFiles},
        FileCase{"index_is_the_input", {"@photo.png", "--index", "@photo.png", "--output", "@new.prn"}, 2,
                 "--index", kFiles},
        FileCase{"output_is_a_document", {"--output", "@report.pdf"}, 2,
                 "report.pdf exists and is not a printer stream: give another name, or --force to replace it", kFiles},
        FileCase{"index_is_an_image", {"--output", "@new.prn", "--index", "@photo.png"}, 2,
                 "photo.png exists and is not a page index", kFiles},
        FileCase{"output_and_index_alike", {"--output", "@new.prn", "--index", "@new.prn"}, 2,
                 "--output and --index name the same file", kFiles},
        FileCase{"index_in_a_missing_folder", {"--output", "@new.prn", "--index", "@no/such/x.json"}, 1,
                 "no/such/x.json", kFiles},
        FileCase{"job_that_fails", {"--entry", "K", "--dpi", "1200", "--page", "A4", "--output", "@new.prn", "--index",
                                    "@new.json"},
                 1, "entry K takes lines of at most 7740 pixels", kFiles},
        FileCase{"stream_replaces_a_stream", {"--output", "@old.prn", "--index", "@old.json"}, 0, "old.prn: entry K",
                 {"old.json", "old.prn", "photo.png", "report.pdf"}},
        FileCase{"force_replaces_a_document", {"--output", "@report.pdf", "--force"}, 0, "report.pdf: entry K",
                 kFiles}),
    [](const testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

// Standard input, as "-" or as a pipe's name, prints as the file itself
// does: it is spooled first, since the sources read a file by name, and the
// spool is gone afterwards.
TEST(PrintTool, PrintsStandardInputAsTheFileItself) {
    const std::string folder = TestFolder("print-standard-input");
    WriteTestPng(folder + "/photo.png");
    ASSERT_EQ(MakeTestPagePdf(folder + "/page.pdf"), "");
    // An image and a PDF are tried in turn, so more than one kind of reader is given a spooled
    // file.
    for (const char* document : {"photo.png", "page.pdf"}) {
        SCOPED_TRACE(document);
        const std::string path = folder + "/" + document;
        const std::vector<std::string> options = {"--entry", "K", "--page", "3x2", "--dpi", "100", "--output", "-"};
        std::vector<std::string> byName = {PrintToolPath(), path};
        byName.insert(byName.end(), options.begin(), options.end());
        std::vector<std::string> dash = {PrintToolPath(), "-"};
        dash.insert(dash.end(), options.begin(), options.end());
        // cat makes /dev/stdin a pipe.
        std::vector<std::string> pipe = {"sh", "-c", "cat \"$0\" | \"$@\"", path, PrintToolPath(), "/dev/stdin"};
        pipe.insert(pipe.end(), options.begin(), options.end());
        // The run that reads the file by name sets the stream the other two must match byte for
        // byte.
        const ProgramRun file = RunProgram(byName);
        ASSERT_EQ(file.status, 0) << file.errors;
        // The path here is what the tool gets as standard input. TMPDIR points into the test's
        // folder, so a spool left behind would show in the listing after the loop.
        const ProgramRun fromDash = RunProgram(dash, path, "", {"TMPDIR=" + folder});
        EXPECT_EQ(fromDash.status, 0) << fromDash.errors;
        EXPECT_TRUE(fromDash.output == file.output);
        const ProgramRun fromPipe = RunProgram(pipe, "", "", {"TMPDIR=" + folder});
        EXPECT_EQ(fromPipe.status, 0) << fromPipe.errors;
        EXPECT_TRUE(fromPipe.output == file.output);
    }
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"page.pdf", "photo.png"})) << "a spool was left";
    WriteFile(folder + "/junk", "not a document");
    // With no file name to report, the message must speak of standard input and not of the spool's
    // own name.
    const ProgramRun junk = RunProgram({PrintToolPath(), "-", "--output", folder + "/x.prn"}, folder + "/junk", "",
                                       {"TMPDIR=" + folder});
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.errors.find("standard input is not a PNG, JPEG or TIFF image, PDF, PostScript or CUPS/PWG raster file"),
              std::string::npos)
        << junk.errors;
    // Standard input can be read only once, so a second "-" is a mistake on the command line:
    // status 2, where the unreadable content above gave 1.
    const ProgramRun twice = RunProgram({PrintToolPath(), "-", "-", "--output", folder + "/x.prn"}, folder + "/junk");
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.errors.find("- (standard input) is given more than once"), std::string::npos) << twice.errors;
    // Neither x.prn nor a spool may be there after the two failed runs.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"junk", "page.pdf", "photo.png"}));
}

// A printer stream is binary: it does not go to a terminal.
TEST(PrintTool, RefusesToWriteToATerminal) {
    int controller = -1;
    int terminal = -1;
    // A pseudo-terminal gives the child a standard output that really is a terminal, even where
    // the tests themselves run without one.
    ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    system::ChildProcess print;
    system::ChildStreams streams;
    streams.out = terminal;
    int errors[2];
    // Errors go through a separate pipe, so the message can be read although standard output is
    // the terminal.
    ASSERT_TRUE(system::MakePipe(errors));
    streams.err = errors[1];
    ASSERT_TRUE(print.Start({PrintToolPath(), "--page", "1x1", "--dpi", "72", "--output", "-"}, streams));
    // The parent must give up its copy of the write end. While it stays open, the read loop below
    // would never see the end of the pipe, even after the child has gone.
    close(errors[1]);
    close(terminal);
    std::string text;
    char buffer[512];
    // Reads to the end before waiting for the child: a child blocked on a full pipe could not
    // exit. The loop also stops when read reports an error, as that is below 0.
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(errors[0]);
    int status = -1;
    ASSERT_TRUE(print.WaitFor(30, status));
    // The controlling side stays open until the child has ended, so the terminal is not hung up
    // while the child may still look at it.
    close(controller);
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("standard output is a terminal"), std::string::npos) << text;
}

TEST(PrintTool, LeavesNothingWhenALaterFileFails) {
    const std::string folder = TestFolder("print-later-failure");
    WriteTestPng(folder + "/good.png");
    const std::string png = ReadFile(folder + "/good.png");
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 40 also removes 28 bytes before
    // it. The signature at the start remains, so the file is still known as PNG and is reported as
    // broken, not as an unknown kind.
    WriteFile(folder + "/cut.png", png.substr(0, png.size() - 40));
    // The good image comes first, so the job has a page it could print before it meets the broken
    // one; even so, no job.prn may appear.
    const ProgramRun run = RunProgram({PrintToolPath(), "--dpi", "100", "--page", "2x2", folder + "/good.png",
                                       folder + "/cut.png", "--output", folder + "/job.prn"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cut.png is a broken PNG image"), std::string::npos) << run.errors;
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"cut.png", "good.png"}));
}

TEST(PrintTool, NamesTheGhostscriptPackageWhenThereIsNoGhostscript) {
    const std::string folder = TestFolder("print-no-gs");
    // The %!PS start marks the file as PostScript, so the job gets as far as needing Ghostscript.
    WriteFile(folder + "/doc.ps", "%!PS\nshowpage\n");
    // The search path is reduced to a folder that holds only doc.ps, so gs cannot be found even on
    // a machine that has it installed.
    const ProgramRun run = RunProgram({PrintToolPath(), folder + "/doc.ps", "--output", folder + "/job.prn"}, "", "",
                                      {"PATH=" + folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Ghostscript (gs) is not installed: install the Debian package ghostscript"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"doc.ps"});
}

// SIGINT or SIGTERM in the middle of a long job: the temporary file goes,
// and no file takes the output's name.
TEST(PrintTool, LeavesNothingWhenStoppedBySignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Each signal has its own folder, so what one round left could not pass for the temporary
        // file of the next.
        const std::string folder = TestFolder("print-signal-" + std::to_string(signal));
        system::ChildProcess print;
        system::ChildStreams streams;
        // Ten thousand pages keep the job busy far longer than the short wait below, so the signal
        // arrives before it can finish.
        ASSERT_TRUE(print.Start({PrintToolPath(), "--entry", "A", "--page", "4x4", "--dpi", "200", "--test-pages", "10000",
                                 "--output", folder + "/job.prn"},
                                streams));
        // Once the temporary file is there, the job is under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 10 ms instead of sleeping a fixed time, and gives up after 30 seconds so
        // that a job that never starts fails the test and does not hang it.
        while (FolderEntries(folder).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Fails when the wait ran out with an empty folder, and also when more than one file is
        // there while the job runs.
        ASSERT_EQ(FolderEntries(folder).size(), 1u);
        // Lets the job run a little further, so the signal is more likely to meet it among its
        // pages than just after the file was made.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        print.Signal(signal);
        int status = -1;
        ASSERT_TRUE(print.WaitFor(30, status));
        // Follows the shell's way of reporting a signal: 128 + 15 = 143 for SIGTERM and 128 + 2 =
        // 130 for SIGINT.
        EXPECT_EQ(status, 128 + signal);
        EXPECT_TRUE(FolderEntries(folder).empty());
    }
}

}  // namespace
}  // namespace inkband::test
