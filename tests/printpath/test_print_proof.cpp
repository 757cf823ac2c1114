// A proof before printing: the project's colour test page printed by
// inkband-print at its actual size set against Ghostscript's own rendering of
// it (png16m, safe mode, the same resolution and paper) by inkband-inspect
// --compare: in place to the pixel, its colour within the difference the
// inks and the colour stage make; a reference shifted by a known amount
// gives that offset; and inkband-print --preview writes the inspector's
// pictures of the pages, no stream, and leaves every file as it was when it
// refuses or fails.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "inspection/png_file.h"
#include "print_fixtures.h"

namespace inkband::test {
namespace {

std::string InspectToolPath() { return INKBAND_INSPECT_TOOL; }

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder)) names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr int kDpi = 360;

// The test page's first page as Ghostscript renders it for the screen: sRGB,
// on its own paper (4 x 3 inches).
std::string RenderReference(const std::string& png, int dpi, const std::string& page = TestPagePath()) {
    const ProgramRun run = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                       "-r" + std::to_string(dpi), "-dDEVICEWIDTHPOINTS=288",
                                       "-dDEVICEHEIGHTPOINTS=216", "-dFIXEDMEDIA", "-dFirstPage=1", "-dLastPage=1",
                                       "-sOutputFile=" + png, page});
    return run.status == 0 ? "" : "Ghostscript: exit " + std::to_string(run.status) + ": " + run.errors;
}

// The test page printed at its actual size, with its index.
std::string PrintTestPage(const std::string& folder, const std::string& page = TestPagePath()) {
    const ProgramRun run = RunProgram({PrintToolPath(), "--entry", "K", "--page", "4x3", "--dpi", std::to_string(kDpi),
                                       "--actual-size", page, "--output", folder + "/page.prn", "--index",
                                       folder + "/page.json"});
    return run.status == 0 ? "" : "inkband-print: exit " + std::to_string(run.status) + ": " + run.errors;
}

// inkband-inspect --compare: its run, and the figures of its last line.
ProgramRun Compare(const std::string& folder, const std::string& reference, nlohmann::json& figures) {
    const ProgramRun run = RunProgram({InspectToolPath(), "--index", folder + "/page.json", "--compare", reference,
                                       folder + "/page.prn"});
    const std::string text = run.output;
    const std::size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const std::string line = text.substr(last == std::string::npos ? 0 : last + 1);
    figures = nlohmann::json::parse(line, nullptr, false);
    if (!figures.is_discarded()) figures = figures["compare"];
    return run;
}

// Measured with Ghostscript 10.00 and the colour stage of this commit: over
// the page mean 2.16, 95th percentile 19.24; over the inked part (24 % of
// the page) mean 8.84, 95th percentile 28.92. Most of it is the inks' gamut
// (sRGB's cyan, green and blue patches lie far outside it, 20 to 31) and the
// colour stage's plain RGB to CMYK (the CMYK patches, 7 to 19); the grey
// ramp lies within 1 to 6, its dithered levels mixing in light. The bounds
// leave about a fifth more.
TEST(Proof, TheTestPageLiesInPlaceAndNearGhostscriptsColours) {
    const std::string folder = TestFolder("proof-test-page");
    ASSERT_EQ(PrintTestPage(folder), "");
    ASSERT_EQ(RenderReference(folder + "/reference.png", kDpi), "");
    nlohmann::json figures;
    const ProgramRun run = Compare(folder, folder + "/reference.png", figures);
    ASSERT_EQ(run.status, 0) << run.errors << run.output;
    ASSERT_FALSE(figures.is_discarded()) << run.output;
    EXPECT_NE(run.output.find("compare: the print lies 0 pixels right and 0 down of the reference"), std::string::npos)
        << run.output;
    EXPECT_EQ(figures["width"], 1440);
    EXPECT_EQ(figures["height"], 1080);
    EXPECT_EQ(figures["dpi"], kDpi);
    EXPECT_EQ(figures["offset"]["x"], 0);
    EXPECT_EQ(figures["offset"]["y"], 0);
    EXPECT_EQ(figures["atWindowEdge"], false);
    EXPECT_EQ(figures["deltaE"], "CIEDE2000");
    const double mean = figures["whole"]["mean"], p95 = figures["whole"]["p95"];
    const double inkedMean = figures["inked"]["mean"], inkedP95 = figures["inked"]["p95"];
    EXPECT_LE(mean, 2.6) << run.output;
    EXPECT_LE(p95, 23.0) << run.output;
    EXPECT_LE(inkedMean, 10.5) << run.output;
    EXPECT_LE(inkedP95, 34.0) << run.output;
    // Not a comparison with blank paper.
    EXPECT_GT(figures["inked"]["pixels"].get<double>(), 0.15 * figures["whole"]["pixels"].get<double>());
    std::cout << "the test page against Ghostscript's rendering: " << figures.dump() << "\n";
}

// Black generation that keeps a dark colour's darkness: the dark colours'
// page measured mean 6.2 and 95th percentile 12.5 over its inked part,
// where full under-colour removal (colour ink = colour less black) gave
// 11.8 and 18.8, its dark patches printing far too light.
TEST(Proof, DarkColoursKeepTheirDarkness) {
    const std::string folder = TestFolder("proof-dark-colours");
    ASSERT_EQ(PrintTestPage(folder, INKBAND_DARK_COLOURS), "");
    ASSERT_EQ(RenderReference(folder + "/reference.png", kDpi, INKBAND_DARK_COLOURS), "");
    nlohmann::json figures;
    const ProgramRun run = Compare(folder, folder + "/reference.png", figures);
    ASSERT_EQ(run.status, 0) << run.errors << run.output;
    ASSERT_FALSE(figures.is_discarded()) << run.output;
    EXPECT_EQ(figures["offset"]["x"], 0);
    EXPECT_EQ(figures["offset"]["y"], 0);
    EXPECT_LE(figures["inked"]["mean"].get<double>(), 8.0) << run.output;
    EXPECT_LE(figures["inked"]["p95"].get<double>(), 15.0) << run.output;
    std::cout << "the dark colours against Ghostscript's rendering: " << figures.dump() << "\n";
}

// The reference moved 9 pixels right and 5 up: the print lies 9 pixels left
// of it and 5 down, and the colours, set at that offset, differ as before. A
// reference of another resolution is refused, both sizes named.
TEST(Proof, AShiftedReferenceGivesItsOffset) {
    const std::string folder = TestFolder("proof-shifted");
    ASSERT_EQ(PrintTestPage(folder), "");
    ASSERT_EQ(RenderReference(folder + "/reference.png", kDpi), "");
    inspect::RgbPicture reference;
    std::string error;
    ASSERT_TRUE(inspect::ReadPng(folder + "/reference.png", int64_t{1} << 26, reference, error)) << error;
    const auto width = static_cast<std::size_t>(reference.width), height = static_cast<std::size_t>(reference.height);
    std::vector<std::vector<unsigned char>> rows(height, std::vector<unsigned char>(width * 3, 255));
    for (std::size_t y = 0; y + 5 < height; ++y) {
        for (std::size_t x = 0; x + 9 < width; ++x) {
            for (std::size_t c = 0; c < 3; ++c) rows[y][(x + 9) * 3 + c] = reference.rgb[((y + 5) * width + x) * 3 + c];
        }
    }
    WritePng(folder + "/shifted.png", PNG_COLOR_TYPE_RGB, 8, static_cast<uint32_t>(width),
             static_cast<uint32_t>(height), rows, false, kDpi);

    nlohmann::json plain, shifted;
    ASSERT_EQ(Compare(folder, folder + "/reference.png", plain).status, 0);
    const ProgramRun run = Compare(folder, folder + "/shifted.png", shifted);
    ASSERT_EQ(run.status, 0) << run.errors << run.output;
    ASSERT_FALSE(shifted.is_discarded()) << run.output;
    EXPECT_EQ(shifted["offset"]["x"], -9) << run.output;
    EXPECT_EQ(shifted["offset"]["y"], 5) << run.output;
    EXPECT_NE(run.output.find("the print lies 9 pixels left and 5 down of the reference"), std::string::npos)
        << run.output;
    EXPECT_NEAR(shifted["whole"]["mean"].get<double>(), plain["whole"]["mean"].get<double>(), 0.1) << run.output;

    ASSERT_EQ(RenderReference(folder + "/half.png", kDpi / 2), "");
    nlohmann::json none;
    const ProgramRun refused = Compare(folder, folder + "/half.png", none);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.errors.find("the reference is 720 x 540 pixels and the page 1440 x 1080"), std::string::npos)
        << refused.errors;
}

std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderEntries(folder)) files[name] = ReadFile(folder + "/" + name);
    return files;
}

// --preview: the pictures inkband-inspect paints of the same job's stream,
// byte for byte, and no stream. Refused (a file for DIR, a page picture that
// is not a PNG, --output beside it) or failed, it leaves every file as it
// was and makes no folder.
TEST(Proof, PreviewWritesThePicturesAndNoStream) {
    const std::string folder = TestFolder("proof-preview");
    const std::vector<std::string> job = {PrintToolPath(), "--page", "4x3", "--dpi", "100", "--actual-size",
                                          TestPagePath()};
    auto print = [&job](std::vector<std::string> more) {
        std::vector<std::string> argv = job;
        argv.insert(argv.end(), more.begin(), more.end());
        return RunProgram(argv);
    };
    const bool streamBefore = std::filesystem::exists("inkband.prn");
    ProgramRun run = print({"--preview", folder + "/pictures"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("pictures in " + folder + "/pictures: entry K, 2 pages"), std::string::npos) << run.errors;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"pictures"});
    EXPECT_EQ(std::filesystem::exists("inkband.prn"), streamBefore) << "a stream was written";
    ASSERT_EQ(FolderEntries(folder + "/pictures"), (std::vector<std::string>{"page-0001.png", "page-0002.png"}));

    run = print({"--output", folder + "/job.prn", "--index", folder + "/job.json"});
    ASSERT_EQ(run.status, 0) << run.errors;
    run = RunProgram({InspectToolPath(), "--index", folder + "/job.json", "--png", folder + "/inspected",
                      folder + "/job.prn"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(FilesOf(folder + "/pictures") == FilesOf(folder + "/inspected")) << "not the inspector's pictures";

    // Refusals, with exit status 2, and nothing changed.
    WriteFile(folder + "/a-file", "not a folder");
    std::filesystem::create_directories(folder + "/notes");
    WriteFile(folder + "/notes/page-0001.png", "my notes, not a picture");
    WriteFile(folder + "/notes/other.txt", "kept");
    const std::map<std::string, std::string> notes = FilesOf(folder + "/notes");
    run = print({"--preview", folder + "/a-file"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--preview " + folder + "/a-file is a file, not a folder"), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFile(folder + "/a-file"), "not a folder");
    run = print({"--preview", folder + "/a-file/pictures"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("is a file, not a folder"), std::string::npos) << run.errors;
    run = print({"--preview", folder + "/notes"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("its page-0001.png exists and is not a PNG picture: give another folder, or --force"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(FilesOf(folder + "/notes") == notes);
    run = print({"--preview", folder + "/notes", "--output", folder + "/job.prn"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--output excludes --preview"), std::string::npos) << run.errors;

    // A job that fails (a page too wide for entry K at 1200 dpi) leaves the
    // earlier pictures as they were, and makes no folder.
    const std::map<std::string, std::string> pictures = FilesOf(folder + "/pictures");
    run = RunProgram({PrintToolPath(), "--entry", "K", "--page", "A4", "--dpi", "1200", "--preview", folder + "/pictures"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(FilesOf(folder + "/pictures") == pictures);
    run = RunProgram({PrintToolPath(), "--entry", "K", "--page", "A4", "--dpi", "1200", "--preview", folder + "/new/dir"});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/new"));

    // --force replaces the notes with the picture; the other file stays.
    run = print({"--preview", folder + "/notes", "--force"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FolderEntries(folder + "/notes"), (std::vector<std::string>{"other.txt", "page-0001.png", "page-0002.png"}));
    EXPECT_EQ(ReadFile(folder + "/notes/page-0001.png"), pictures.at("page-0001.png"));
}

}  // namespace
}  // namespace inkband::test
