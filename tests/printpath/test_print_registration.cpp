// One placement rule and one colour rule for every path: the registration
// page's four marks (tests/printpath/registration_page.ps, squares centred
// 36 points in from the corners of a 4 x 6 inch sheet) land where they
// belong on the sheet, within one device pixel, and its colour patches on
// their inks, whether the page is printed by inkband-print (as PostScript,
// PDF, PNG or JPEG), by gstoinkband with the queue's PPD in each colour
// model, or from a raster of the printable area only, whose header's
// margins place it on the sheet. No environment variable changes
// inkband-print's stream.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "kit/page_index.h"
#include "print_fixtures.h"
#include "printpath/sources/ghostscript.h"

namespace inkband::test {
namespace {

// Checks the stream's one page, and its index, against the sheet at `dpi`:
// the marks where they belong, the colours on their inks.
void ExpectMarksInPlace(const std::string& folder, uint32_t dpi, Laid laid, bool grey) {
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), 1u);
    EXPECT_EQ(index.pages[0].width, static_cast<int32_t>(std::lround(4 * dpi))) << "the page is the whole sheet";
    EXPECT_EQ(index.pages[0].lines, static_cast<int32_t>(std::lround(6 * dpi)));
    const std::string stream = ReadFile(folder + "/job.prn");
    EXPECT_EQ(RegistrationProblem(stream, dpi, laid), "");
    EXPECT_EQ(RegistrationColourProblem(stream, dpi, laid, grey), "");
}

// The registration page as a document or an image: PostScript as it is,
// PDF, PNG and JPEG made from it by Ghostscript at `dpi` (the images state
// it, so that at actual size they cover the sheet exactly).
enum class Document { kPostScript, kPdf, kPng, kJpeg };

std::string MakeDocument(Document document, const std::string& folder, uint32_t dpi) {
    if (document == Document::kPostScript) return RegistrationPagePath();
    const char* const devices[] = {"", "pdfwrite", "png16m", "jpeg"};
    const char* const names[] = {"", "page.pdf", "page.png", "page.jpg"};
    const auto i = static_cast<std::size_t>(document);
    const std::string path = folder + "/" + names[i];
    const ProgramRun run = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", std::string("-sDEVICE=") + devices[i],
                                       "-r" + std::to_string(dpi), "-dJPEGQ=100", "-sOutputFile=" + path,
                                       RegistrationPagePath()});
    return run.status == 0 ? path : "";
}

enum class Path { kPrintTool, kPreFilterWithPpd, kImageFilterWithPpd, kRasterWithMargins };

struct RegistrationCase {
    const char* name;
    Path path;
    Document document;
    uint32_t dpi;
    Laid laid;
    char entry;                 // A: four 1-bit colour planes; D: black alone
    const char* colourModel;    // the queue's ColorModel, or "--grey" for inkband-print; "" for none
    bool grey;                  // black ink alone
};

void PrintTo(const RegistrationCase& c, std::ostream* out) { *out << c.name; }

class MarksLandInPlace : public testing::TestWithParam<RegistrationCase> {};

TEST_P(MarksLandInPlace, OnEveryPath) {
    const RegistrationCase& c = GetParam();
    const std::string folder = TestFolder(std::string("registration-") + c.name);
    const std::string dpi = std::to_string(c.dpi);
    const std::string entry(1, c.entry);
    const std::string document = MakeDocument(c.document, folder, c.dpi);
    ASSERT_FALSE(document.empty());
    ProgramRun run;
    switch (c.path) {
        case Path::kPrintTool: {
            std::vector<std::string> argv = {PrintToolPath(), "--entry", entry, "--page", "4x6", "--dpi", dpi,
                                             c.laid == Laid::kFit ? "--fit" : "--actual-size", document, "--output",
                                             folder + "/job.prn", "--index", folder + "/job.json"};
            if (*c.colourModel != '\0') argv.push_back(c.colourModel);
            run = RunProgram(argv);
            break;
        }
        case Path::kPreFilterWithPpd:
        case Path::kImageFilterWithPpd:
            run = RunProgram({c.path == Path::kPreFilterWithPpd ? PreFilterPath() : ImageFilterPath(), "--index",
                              folder + "/job.json", "1", "tester", "registration", "1",
                              "InkbandEntry=" + entry + " PageSize=4x6 Resolution=" + dpi + "dpi" +
                                  (*c.colourModel != '\0' ? std::string(" ColorModel=") + c.colourModel : "") +
                                  (c.laid == Laid::kActualSize ? " print-scaling=none" : ""),
                              document},
                             "", folder + "/job.prn", {"PPD=" + PpdPath()});
            break;
        case Path::kRasterWithMargins: {
            // Ghostscript that reads the PPD renders its printable area only:
            // a raster whose header's margins say where it lies.
            printpath::GhostscriptRequest request;
            request.input = document;
            request.xdpi = request.ydpi = c.dpi;
            request.space = printpath::ColourSpace::kSRGB;
            std::vector<std::string> arguments = printpath::GhostscriptArguments(request, document);
            const ProgramRun render = RunProgram(arguments, "", folder + "/page.ras", {"PPD=" + PpdPath()});
            ASSERT_EQ(render.status, 0) << render.errors;
            run = RunProgram({FilterPath(), "--index", folder + "/job.json", "1", "tester", "registration", "1",
                              "InkbandEntry=" + entry, folder + "/page.ras"},
                             "", folder + "/job.prn");
            break;
        }
    }
    ASSERT_EQ(run.status, 0) << run.errors;
    ExpectMarksInPlace(folder, c.dpi, c.laid, c.grey);
}

using D = Document;
INSTANTIATE_TEST_SUITE_P(
    Paths, MarksLandInPlace,
    testing::Values(
        // inkband-print: every kind of document, colour and black ink alone.
        RegistrationCase{"print_tool_100dpi", Path::kPrintTool, D::kPostScript, 100, Laid::kActualSize, 'D', "", true},
        RegistrationCase{"print_tool_300dpi", Path::kPrintTool, D::kPostScript, 300, Laid::kActualSize, 'A', "", false},
        RegistrationCase{"print_tool_grey_300dpi", Path::kPrintTool, D::kPostScript, 300, Laid::kActualSize, 'A',
                         "--grey", true},
        RegistrationCase{"print_tool_fit_100dpi", Path::kPrintTool, D::kPostScript, 100, Laid::kFit, 'D', "", true},
        RegistrationCase{"print_tool_fit_300dpi", Path::kPrintTool, D::kPostScript, 300, Laid::kFit, 'A', "", false},
        RegistrationCase{"print_tool_pdf_300dpi", Path::kPrintTool, D::kPdf, 300, Laid::kActualSize, 'A', "", false},
        RegistrationCase{"print_tool_png_300dpi", Path::kPrintTool, D::kPng, 300, Laid::kActualSize, 'A', "", false},
        RegistrationCase{"print_tool_png_grey_200dpi", Path::kPrintTool, D::kPng, 200, Laid::kActualSize, 'A',
                         "--grey", true},
        RegistrationCase{"print_tool_png_fit_300dpi", Path::kPrintTool, D::kPng, 300, Laid::kFit, 'A', "", false},
        RegistrationCase{"print_tool_jpeg_300dpi", Path::kPrintTool, D::kJpeg, 300, Laid::kActualSize, 'A', "", false},
        // gstoinkband with the queue's PPD, in each of its colour models.
        RegistrationCase{"prefilter_rgb_300dpi", Path::kPreFilterWithPpd, D::kPostScript, 300, Laid::kFit, 'A', "RGB",
                         false},
        RegistrationCase{"prefilter_cmyk_300dpi", Path::kPreFilterWithPpd, D::kPostScript, 300, Laid::kFit, 'A',
                         "CMYK", false},
        RegistrationCase{"prefilter_gray_300dpi", Path::kPreFilterWithPpd, D::kPostScript, 300, Laid::kFit, 'A', "Gray",
                         true},
        RegistrationCase{"prefilter_black_300dpi", Path::kPreFilterWithPpd, D::kPostScript, 300, Laid::kFit, 'A',
                         "Black", true},
        RegistrationCase{"prefilter_pdf_cmyk_360dpi", Path::kPreFilterWithPpd, D::kPdf, 360, Laid::kFit, 'A', "CMYK",
                         false},
        RegistrationCase{"prefilter_actual_size_cmyk_300dpi", Path::kPreFilterWithPpd, D::kPdf, 300,
                         Laid::kActualSize, 'A', "CMYK", false},
        // imagetoinkband with the queue's PPD: images at their actual size
        // and fitted, in colour and grey.
        RegistrationCase{"image_filter_png_rgb_300dpi", Path::kImageFilterWithPpd, D::kPng, 300, Laid::kActualSize,
                         'A', "RGB", false},
        RegistrationCase{"image_filter_jpeg_cmyk_300dpi", Path::kImageFilterWithPpd, D::kJpeg, 300,
                         Laid::kActualSize, 'A', "CMYK", false},
        RegistrationCase{"image_filter_png_gray_360dpi", Path::kImageFilterWithPpd, D::kPng, 360, Laid::kActualSize,
                         'A', "Gray", true},
        RegistrationCase{"image_filter_jpeg_fit_300dpi", Path::kImageFilterWithPpd, D::kJpeg, 300, Laid::kFit, 'A',
                         "RGB", false},
        RegistrationCase{"prefilter_black_only_entry_360dpi", Path::kPreFilterWithPpd, D::kPostScript, 360, Laid::kFit,
                         'D', "", true},
        // A raster from elsewhere whose header's margins place it.
        RegistrationCase{"raster_with_margins_300dpi", Path::kRasterWithMargins, D::kPostScript, 300, Laid::kActualSize,
                         'D', "", true},
        RegistrationCase{"raster_with_margins_360dpi", Path::kRasterWithMargins, D::kPostScript, 360, Laid::kActualSize,
                         'D', "", true}),
    [](const testing::TestParamInfo<RegistrationCase>& param) { return std::string(param.param.name); });

// The variables that would change what Ghostscript renders reach it no more.
TEST(Registration, NoEnvironmentVariableChangesThePrintToolsStream) {
    const std::string folder = TestFolder("registration-environment");
    const std::vector<std::string> argv = {PrintToolPath(), "--entry", "D", "--page", "4x6", "--dpi", "100",
                                           RegistrationPagePath(), "--output", "-"};
    const ProgramRun plain = RunProgram(argv);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const ProgramRun changed = RunProgram(argv, "", "", {"PPD=" + PpdPath(), "GS_OPTIONS=-r300"});
    ASSERT_EQ(changed.status, 0) << changed.errors;
    EXPECT_TRUE(plain.output == changed.output);
}

}  // namespace
}  // namespace inkband::test
