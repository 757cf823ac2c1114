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

constexpr double kSheetWidthPoints = 288;
constexpr double kSheetHeightPoints = 432;
constexpr double kMarkInset = 36;  // of each mark's centre from the sheet's edges

std::string RegistrationPage() { return RegistrationPagePath(); }

struct Point {
    double x, y;
};

// The centre of the ink in each quarter of the page's black plane (entry D:
// one 1-bit K plane), in sheet pixels from the top left.
std::vector<Point> MarkCentres(const decoder::DecodedPage& page, uint32_t width, uint32_t height) {
    double sum[4][3] = {};
    const auto found = page.planes.find('K');
    if (found == page.planes.end()) return {};
    for (const auto& [line, bytes] : found->second) {
        for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (((bytes[byte] >> (7 - bit)) & 1) == 0) continue;
                const double x = static_cast<double>(byte * 8 + static_cast<std::size_t>(bit));
                const double y = static_cast<double>(line);
                const int quarter = (x >= width / 2.0 ? 1 : 0) + (y >= height / 2.0 ? 2 : 0);
                sum[quarter][0] += x + 0.5;
                sum[quarter][1] += y + 0.5;
                sum[quarter][2] += 1;
            }
        }
    }
    std::vector<Point> centres;
    for (const auto& quarter : sum) {
        if (quarter[2] > 0) centres.push_back({quarter[0] / quarter[2], quarter[1] / quarter[2]});
    }
    return centres;
}

// Checks the stream's one page against the sheet at `dpi`.
void ExpectMarksInPlace(const std::string& folder, uint32_t dpi) {
    kit::PageIndex index;
    std::string error;
    ASSERT_TRUE(kit::ReadPageIndex(folder + "/job.json", index, error)) << error;
    ASSERT_EQ(index.pages.size(), 1u);
    const auto sheetWidth = static_cast<uint32_t>(std::lround(kSheetWidthPoints * dpi / 72));
    const auto sheetHeight = static_cast<uint32_t>(std::lround(kSheetHeightPoints * dpi / 72));
    EXPECT_EQ(index.pages[0].width, static_cast<int32_t>(sheetWidth)) << "the page is the whole sheet";
    EXPECT_EQ(index.pages[0].lines, static_cast<int32_t>(sheetHeight));
    const std::string stream = ReadFile(folder + "/job.prn");
    const decoder::StreamDecode decoded =
        decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), {0});
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 1u);
    const std::vector<Point> centres = MarkCentres(decoded.pages[0], sheetWidth, sheetHeight);
    ASSERT_EQ(centres.size(), 4u) << "a mark in each quarter";
    const double near = kMarkInset * dpi / 72;
    const double farX = (kSheetWidthPoints - kMarkInset) * dpi / 72;
    const double farY = (kSheetHeightPoints - kMarkInset) * dpi / 72;
    const Point expected[4] = {{near, near}, {farX, near}, {near, farY}, {farX, farY}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(centres[static_cast<std::size_t>(i)].x, expected[i].x, 1.0) << "mark " << i << " across";
        EXPECT_NEAR(centres[static_cast<std::size_t>(i)].y, expected[i].y, 1.0) << "mark " << i << " down";
    }
}

enum class Path { kPrintTool, kPreFilterWithPpd, kRasterWithMargins };

struct RegistrationCase {
    const char* name;
    Path path;
    uint32_t dpi;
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
            run = RunProgram({PrintToolPath(), "--entry", "D", "--page", "4x6", "--dpi", dpi, RegistrationPage(),
                              "--output", folder + "/job.prn", "--index", folder + "/job.json"});
            break;
        case Path::kPreFilterWithPpd:
            run = RunProgram({PreFilterPath(), "--index", folder + "/job.json", "1", "tester", "registration", "1",
                              "InkbandEntry=D PageSize=4x6 Resolution=" + dpi + "dpi", RegistrationPage()},
                             "", folder + "/job.prn", {"PPD=" + PpdPath()});
            break;
        case Path::kRasterWithMargins: {
            // Ghostscript that reads the PPD renders its printable area only:
            // a raster whose header's margins say where it lies.
            printpath::GhostscriptRequest request;
            request.input = RegistrationPage();
            request.xdpi = request.ydpi = c.dpi;
            request.space = printpath::ColourSpace::kSW;
            std::vector<std::string> arguments = printpath::GhostscriptArguments(request, RegistrationPage());
            const ProgramRun render = RunProgram(arguments, "", folder + "/page.ras", {"PPD=" + PpdPath()});
            ASSERT_EQ(render.status, 0) << render.errors;
            run = RunProgram({FilterPath(), "--index", folder + "/job.json", "1", "tester", "registration", "1",
                              "InkbandEntry=D", folder + "/page.ras"},
                             "", folder + "/job.prn");
            break;
        }
    }
    ASSERT_EQ(run.status, 0) << run.errors;
    ExpectMarksInPlace(folder, c.dpi);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MarksLandInPlace,
    testing::Values(RegistrationCase{"print_tool_100dpi", Path::kPrintTool, 100},
                    RegistrationCase{"print_tool_300dpi", Path::kPrintTool, 300},
                    RegistrationCase{"prefilter_with_the_ppd_300dpi", Path::kPreFilterWithPpd, 300},
                    RegistrationCase{"prefilter_with_the_ppd_360dpi", Path::kPreFilterWithPpd, 360},
                    RegistrationCase{"raster_with_margins_300dpi", Path::kRasterWithMargins, 300},
                    RegistrationCase{"raster_with_margins_360dpi", Path::kRasterWithMargins, 360}),
    [](const testing::TestParamInfo<RegistrationCase>& param) { return std::string(param.param.name); });

// The variables that would change what Ghostscript renders reach it no more.
TEST(Registration, NoEnvironmentVariableChangesThePrintToolsStream) {
    const std::string folder = TestFolder("registration-environment");
    const std::vector<std::string> argv = {PrintToolPath(), "--entry", "D", "--page", "4x6", "--dpi", "100",
                                           RegistrationPage(), "--output", "-"};
    const ProgramRun plain = RunProgram(argv);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    const ProgramRun changed = RunProgram(argv, "", "", {"PPD=" + PpdPath(), "GS_OPTIONS=-r300"});
    ASSERT_EQ(changed.status, 0) << changed.errors;
    EXPECT_TRUE(plain.output == changed.output);
}

}  // namespace
}  // namespace inkband::test
