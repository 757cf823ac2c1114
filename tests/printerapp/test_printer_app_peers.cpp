// The IPP peer suites of cups-ipp-utils (ipp-1.1, ipp-2.0 and
// ipp-everywhere) run with ipptool against a colour and a black-only
// printer of the application. Their print tests read sample documents beside
// the test files: the test copies the files into its folder and makes the
// documents there with Ghostscript (PDF, PostScript, JPEG, and PWG raster at
// each resolution and colour space the printers declare; an empty file
// stands in for each other, whose test the suite skips, as ipptool reads
// every file it names). The failing tests are held to a pinned list of
// PAPPL 1.3.1's own gaps: any other failure fails the test, and a gap that
// starts passing is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "app_server.h"

namespace inkband::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSuiteFolder = "/usr/share/cups/ipptool";
constexpr const char* kSuites[] = {"ipp-1.1", "ipp-2.0", "ipp-everywhere"};

// PAPPL 1.3.1's gaps: a held job's answer has no job-state-reasons; it has
// no overrides-supported.
const std::set<std::string> kPinnedGaps = {
    "Print-Job with job-hold-until",
    "PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes",
};

struct SuiteRun {
    std::set<std::string> failed;
    int passes = 0, failures = 0, skips = 0;  // the tests' lines, those of included files too
    std::string output;
};

// The lines of `text`, each without the blanks around it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        lines.push_back(line);
    }
    return lines;
}

SuiteRun ReadRun(const std::string& output) {
    SuiteRun run;
    run.output = output;
    // A test's line: its name, blanks, and [PASS], [FAIL] or [SKIP].
    for (const std::string& line : Lines(output)) {
        if (line.size() < 7 || line[line.size() - 6] != '[' || line.back() != ']') continue;
        const std::string result = line.substr(line.size() - 5, 4);
        std::string name = line.substr(0, line.size() - 6);
        name.erase(name.find_last_not_of(' ') + 1);
        if (result == "PASS") ++run.passes;
        if (result == "SKIP") ++run.skips;
        if (result == "FAIL") {
            ++run.failures;
            run.failed.insert(name);
        }
    }
    return run;
}

class PrinterAppPeers : public testing::Test {
protected:
    void SetUp() override {
        const std::string suite = server_.folder() + "/suite";
        fs::create_directories(suite);
        for (const char* name : {"colour", "black"}) fs::create_directories(server_.folder() + "/out/" + name);
        MakeSamples(suite);
        server_.HandOver(server_.folder());
        std::string problem;
        ASSERT_TRUE(server_.Start({}, problem)) << problem;
        ASSERT_EQ(server_.AddPrinter("colour", "inkband-entry-k", "file://" + server_.folder() + "/out/colour"), "");
        ASSERT_EQ(server_.AddPrinter("black", "inkband-entry-e", "file://" + server_.folder() + "/out/black"), "");
        // The suites ask for an up-time above 0, which PAPPL counts in whole
        // seconds: waits for the first, at most 10 seconds.
        const std::string upTime = "{\n  NAME \"Up\"\n  OPERATION Get-Printer-Attributes\n  GROUP operation-attributes-tag\n"
                                   "  ATTR charset attributes-charset utf-8\n"
                                   "  ATTR naturalLanguage attributes-natural-language en\n  ATTR uri printer-uri $uri\n"
                                   "  ATTR keyword requested-attributes printer-up-time\n  STATUS successful-ok\n}\n";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (IppAttributes(server_.Ipp("/ipp/print/colour", upTime).output)["printer-up-time"] == "0" &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    static void Render(const std::vector<std::string>& options, const std::string& output) {
        std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-sOutputFile=" + output, TestPagePath()});
        const ProgramRun run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << run.errors;
    }

    void MakeSamples(const std::string& suite) {
        for (const char* name : kSuites) {
            fs::copy_file(std::string(kSuiteFolder) + "/" + name + ".test", suite + "/" + name + ".test");
        }
        const std::vector<std::string> fourBySix = {"-dDEVICEWIDTHPOINTS=288", "-dDEVICEHEIGHTPOINTS=432", "-dFIXEDMEDIA",
                                                    "-dLastPage=1"};
        for (const char* paper : {"letter", "a4"}) {
            for (const auto& [device, suffix] : {std::pair{"pdfwrite", "pdf"}, std::pair{"ps2write", "ps"}}) {
                Render({std::string("-sDEVICE=") + device, std::string("-sPAPERSIZE=") + paper, "-dFIXEDMEDIA"},
                       suite + "/document-" + paper + "." + suffix);
            }
        }
        for (const auto& [device, name] : {std::pair{"jpeg", "color.jpg"}, std::pair{"jpeggray", "gray.jpg"}}) {
            std::vector<std::string> options = fourBySix;
            options.insert(options.end(), {std::string("-sDEVICE=") + device, "-r50"});
            Render(options, suite + "/" + name);
        }
        // PWG raster where the printers declare it: their resolutions, sGray
        // and sRGB.
        for (const int dpi : {300, 360, 720}) {
            for (const auto& [space, number] : {std::pair{"sgray-8", 18}, std::pair{"srgb-8", 19}}) {
                const std::string folder = suite + "/pwg-raster-samples-" + std::to_string(dpi) + "dpi/" + space;
                fs::create_directories(folder);
                const std::string tail = std::string("-") + space + "-" + std::to_string(dpi) + "dpi.pwg";
                const std::vector<std::string> raster = {"-sDEVICE=pwgraster", "-r" + std::to_string(dpi),
                                                         "-dcupsColorSpace=" + std::to_string(number),
                                                         "-dcupsBitsPerColor=8"};
                for (const char* paper : {"letter", "a4"}) {
                    std::vector<std::string> options = raster;
                    options.insert(options.end(), {std::string("-sPAPERSIZE=") + paper, "-dFIXEDMEDIA"});
                    Render(options, folder + "/document-" + paper + tail);
                    options.push_back("-dLastPage=1");
                    Render(options, folder + "/onepage-" + paper + tail);
                }
                for (const char* image : {"color.jpg-4x6", "gray.jpg-4x6"}) {
                    std::vector<std::string> options = raster;
                    options.insert(options.end(), fourBySix.begin(), fourBySix.end());
                    Render(options, folder + "/" + image + tail);
                }
            }
        }
        // Every other file a suite names, empty.
        for (const char* name : kSuites) {
            for (const std::string& line : Lines(ReadFile(suite + "/" + name + ".test"))) {
                if (line.rfind("FILE ", 0) != 0 || line.size() < 6 || line[5] == '$') continue;
                const fs::path path = fs::path(suite) / line.substr(5);
                if (fs::exists(path)) continue;
                fs::create_directories(path.parent_path());
                WriteFile(path.string(), "");
            }
        }
    }

    SuiteRun RunSuite(const std::string& printer, const std::string& suite) {
        const std::string folder = server_.folder() + "/suite";
        const ProgramRun run = RunProgram({"ipptool", "-I", "-t", "-f", folder + "/document-letter.pdf",
                                           server_.uri("/ipp/print/" + printer), folder + "/" + suite + ".test"},
                                          "", "", {}, 900);
        return ReadRun(run.output + run.errors);
    }

    AppServer server_{"peers"};
};

TEST_F(PrinterAppPeers, FailOnlyOnPapplsOwnGaps) {
    for (const char* printer : {"colour", "black"}) {
        for (const char* suite : kSuites) {
            SCOPED_TRACE(std::string(printer) + " " + suite);
            const SuiteRun run = RunSuite(printer, suite);
            ASSERT_GT(run.passes, 0) << run.output;
            std::cout << printer << " " << suite << ": " << run.passes << " passed, " << run.failures << " failed, "
                      << run.skips << " skipped\n";
            for (const std::string& test : run.failed) {
                EXPECT_TRUE(kPinnedGaps.count(test) == 1) << "fails: " << test << "\n" << run.output;
            }
            // ipp-everywhere includes the others: each gap shows there.
            for (const std::string& gap : kPinnedGaps) {
                if (std::string(suite) == "ipp-everywhere" && run.failed.count(gap) == 0) {
                    std::cout << "  a pinned gap passes now: " << gap << "\n";
                }
            }
        }
    }
    EXPECT_TRUE(server_.Stop());
}

}  // namespace
}  // namespace inkband::test
