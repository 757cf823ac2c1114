// One placement rule for every path: the registration page's four marks
// (tests/printpath/registration_page.ps, squares centred 36 points in from
// the corners of a 4 x 6 inch sheet) land where they belong on the sheet,
// within one device pixel, whether the page is printed by inkband-print, by
// gstoinkband with the queue's PPD, or from a raster of the printable area
// only, whose header's margins place it on the sheet; at two resolutions
// each. No environment variable changes inkband-print's stream.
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

// Checks the stream's one page, and its index, against the sheet at `dpi`.
void ExpectMarksInPlace(const std::string& folder, uint32_t dpi, Laid laid) {
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), 1u);
    EXPECT_EQ(index.pages[0].width, static_cast<int32_t>(std::lround(4 * dpi))) << "the page is the whole sheet";
    EXPECT_EQ(index.pages[0].lines, static_cast<int32_t>(std::lround(6 * dpi)));
    EXPECT_EQ(RegistrationProblem(ReadFile(folder + "/job.prn"), dpi, laid), "");
}

enum class Path { kPrintTool, kPreFilterWithPpd, kRasterWithMargins };

struct RegistrationCase {
    const char* name;
    Path path;
    uint32_t dpi;
    Laid laid;
};

void PrintTo(const RegistrationCase& c, std::ostream* out) { *out << c.name; }

class MarksLandInPlace : public testing::TestWithParam<RegistrationCase> {};

TEST_P(MarksLandInPlace, OnEveryPath) {
    const RegistrationCase& c = GetParam();
    const std::string folder = TestFolder(std::string("registration-") + c.name);
    const std::string dpi = std::to_string(c.dpi);
    ProgramRun run;
    switch (c.path) {
        case Path::kPrintTool:
            run = RunProgram({PrintToolPath(), "--entry", "D", "--page", "4x6", "--dpi", dpi,
                              c.laid == Laid::kFit ? "--fit" : "--actual-size", RegistrationPagePath(), "--output",
                              folder + "/job.prn", "--index", folder + "/job.json"});
            break;
        case Path::kPreFilterWithPpd:
            run = RunProgram({PreFilterPath(), "--index", folder + "/job.json", "1", "tester", "registration", "1",
                              "InkbandEntry=D PageSize=4x6 Resolution=" + dpi + "dpi", RegistrationPagePath()},
                             "", folder + "/job.prn", {"PPD=" + PpdPath()});
            break;
        case Path::kRasterWithMargins: {
            // Ghostscript that reads the PPD renders its printable area only:
            // a raster whose header's margins say where it lies.
            printpath::GhostscriptRequest request;
            request.input = RegistrationPagePath();
            request.xdpi = request.ydpi = c.dpi;
            request.space = printpath::ColourSpace::kSW;
            std::vector<std::string> arguments = printpath::GhostscriptArguments(request, RegistrationPagePath());
            const ProgramRun render = RunProgram(arguments, "", folder + "/page.ras", {"PPD=" + PpdPath()});
            ASSERT_EQ(render.status, 0) << render.errors;
            run = RunProgram({FilterPath(), "--index", folder + "/job.json", "1", "tester", "registration", "1",
                              "InkbandEntry=D", folder + "/page.ras"},
                             "", folder + "/job.prn");
            break;
        }
    }
    ASSERT_EQ(run.status, 0) << run.errors;
    ExpectMarksInPlace(folder, c.dpi, c.laid);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MarksLandInPlace,
    testing::Values(RegistrationCase{"print_tool_100dpi", Path::kPrintTool, 100, Laid::kActualSize},
                    RegistrationCase{"print_tool_300dpi", Path::kPrintTool, 300, Laid::kActualSize},
                    RegistrationCase{"print_tool_fit_100dpi", Path::kPrintTool, 100, Laid::kFit},
                    RegistrationCase{"print_tool_fit_300dpi", Path::kPrintTool, 300, Laid::kFit},
                    RegistrationCase{"prefilter_with_the_ppd_300dpi", Path::kPreFilterWithPpd, 300, Laid::kFit},
                    RegistrationCase{"prefilter_with_the_ppd_360dpi", Path::kPreFilterWithPpd, 360, Laid::kFit},
                    RegistrationCase{"raster_with_margins_300dpi", Path::kRasterWithMargins, 300, Laid::kActualSize},
                    RegistrationCase{"raster_with_margins_360dpi", Path::kRasterWithMargins, 360, Laid::kActualSize}),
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
