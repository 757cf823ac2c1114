// Jobs on the printer application: printers for several entries with file:
// folder devices, documents of every kind printed with ipptool, each job
// waited for with a bound and its output decoded with the project's
// decoder. PWG raster, and PDF (where both run Ghostscript with the same
// request), come out byte for byte as inkband-print prints the same
// document with the same entry, resolution and halftone; the print
// qualities land on the command line's resolution and halftone. Then the
// refusals and faults, each with its job state, reason and message, and
// nothing on the device for a page refused at its start.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app_server.h"
#include "decoder/stream_decoder.h"

namespace inkband::test {
namespace {

namespace fs = std::filesystem;

class PrinterAppJobs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new AppServer("jobs");
        const std::string& folder = server_->folder();
        for (const char* sub : {"docs", "out", "out/colour", "out/black", "out/tenplane", "reference"}) {
            fs::create_directories(folder + "/" + sub);
        }
        server_->HandOver(folder);
        std::string problem;
        ASSERT_TRUE(server_->Start({}, problem)) << problem;
        for (const auto& [name, driver] : {std::pair{"colour", "inkband-entry-k"}, std::pair{"black", "inkband-entry-e"},
                                           std::pair{"tenplane", "inkband-entry-n"}}) {
            ASSERT_EQ(server_->AddPrinter(name, driver, "file://" + folder + "/out/" + name), "");
        }
    }
    static void TearDownTestSuite() {
        if (server_ != nullptr) {
            EXPECT_TRUE(server_->Stop()) << "the server did not stop in time";
        }
        delete server_;
        server_ = nullptr;
    }

    static std::string Docs() { return server_->folder() + "/docs"; }

    // The test page's first page as PWG raster at `dpi` in `space`
    // (18 sGray, 19 sRGB) on `paper`, made once.
    static std::string Raster(int dpi, int space, const std::string& paper = "letter") {
        const std::string path = Docs() + "/page-" + paper + "-" + std::to_string(dpi) + "-" + std::to_string(space) + ".pwg";
        if (!fs::exists(path)) {
            const ProgramRun run = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pwgraster",
                                               "-r" + std::to_string(dpi), "-dcupsColorSpace=" + std::to_string(space),
                                               "-dcupsBitsPerColor=8", "-sPAPERSIZE=" + paper, "-dFIXEDMEDIA",
                                               "-dLastPage=1", "-sOutputFile=" + path, TestPagePath()});
            EXPECT_EQ(run.status, 0) << run.errors;
        }
        return path;
    }

    // An image of the test page's first page by Ghostscript's `device`.
    static std::string Image(const std::string& device, const std::string& name) {
        const std::string path = Docs() + "/" + name;
        if (!fs::exists(path)) {
            const ProgramRun run = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-r40",
                                               "-dLastPage=1", "-sOutputFile=" + path, TestPagePath()});
            EXPECT_EQ(run.status, 0) << run.errors;
        }
        return path;
    }

    static std::string Pdf() {
        const std::string path = Docs() + "/page.pdf";
        if (!fs::exists(path)) {
            EXPECT_EQ(MakeTestPagePdf(path), "");
        }
        return path;
    }

    // inkband-print's stream of `document` with `options`.
    static std::string Reference(const std::string& document, const std::vector<std::string>& options) {
        const std::string output = server_->folder() + "/reference/stream.prn";
        std::vector<std::string> argv = {PrintToolPath(), "--force", "--output", output};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(document);
        const ProgramRun run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.errors;
        return ReadFile(output);
    }

    // Prints and waits; the job's attributes.
    static std::map<std::string, std::string> PrintAndWait(const std::string& printer, const std::string& document,
                                                           const std::string& format,
                                                           const std::vector<std::string>& attributes, int& id) {
        std::string problem;
        id = server_->Print(printer, document, format, attributes, problem);
        EXPECT_GT(id, 0) << problem;
        if (id <= 0) return {};
        return server_->WaitForJob(printer, id);
    }

    // What the printer's folder device received for the job named after
    // `document`.
    static std::string Output(const std::string& printer, const std::string& document) {
        return ReadFile(server_->folder() + "/out/" + printer + "/" + fs::path(document).filename().string() + ".prn");
    }

    static AppServer* server_;
};

AppServer* PrinterAppJobs::server_ = nullptr;

decoder::StreamDecode Decode(const std::string& stream) {
    return decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
}

TEST_F(PrinterAppJobs, PrintsEveryKindOfDocumentAsTheCommandLineDoes) {
    struct Job {
        const char* printer;
        std::string document;
        const char* format;
        std::vector<std::string> attributes;
        // inkband-print's options for the same stream; none: decoded only.
        std::vector<std::string> reference;
        int pages;
    };
    const std::vector<Job> jobs = {
        // PWG raster at each declared resolution, in colour and in grey.
        {"colour", Raster(300, 19), "image/pwg-raster", {}, {"--entry", "K", "--halftone", "diffusion"}, 1},
        {"colour", Raster(360, 19), "image/pwg-raster", {}, {"--entry", "K", "--halftone", "diffusion"}, 1},
        {"colour", Raster(720, 19), "image/pwg-raster", {}, {"--entry", "K", "--halftone", "diffusion"}, 1},
        {"colour", Raster(300, 18), "image/pwg-raster", {}, {"--entry", "K", "--halftone", "diffusion"}, 1},
        {"colour", Raster(360, 18), "image/pwg-raster", {}, {"--entry", "K", "--halftone", "diffusion"}, 1},
        {"colour", Raster(720, 18), "image/pwg-raster", {}, {"--entry", "K", "--halftone", "diffusion"}, 1},
        {"black", Raster(300, 18), "image/pwg-raster", {}, {"--entry", "E", "--halftone", "diffusion"}, 1},
        {"black", Raster(360, 18), "image/pwg-raster", {}, {"--entry", "E", "--halftone", "diffusion"}, 1},
        {"black", Raster(720, 18), "image/pwg-raster", {}, {"--entry", "E", "--halftone", "diffusion"}, 1},
        {"tenplane", Raster(360, 19), "image/pwg-raster", {}, {"--entry", "N", "--halftone", "diffusion"}, 1},
        // The vendor halftone, a print quality's, and colour in black alone.
        {"tenplane", Raster(300, 19, "a4"), "image/pwg-raster", {"keyword inkband-halftone dither"},
         {"--entry", "N", "--halftone", "dither"}, 1},
        {"colour", Raster(300, 19, "a4"), "image/pwg-raster", {"enum print-quality 3"},
         {"--entry", "K", "--halftone", "dither"}, 1},
        {"colour", Raster(360, 19, "a4"), "image/pwg-raster", {"keyword print-color-mode monochrome"},
         {"--entry", "K", "--halftone", "diffusion", "--grey"}, 1},
        // PDF: the paper and the quality's resolution and halftone.
        {"colour", Pdf(), "application/pdf", {}, {"--entry", "K", "--page", "Letter", "--dpi", "360", "--halftone", "diffusion"}, 2},
        {"black", Pdf(), "application/pdf", {"enum print-quality 3"},
         {"--entry", "E", "--page", "Letter", "--dpi", "300", "--halftone", "dither"}, 2},
        {"tenplane", Pdf(), "application/pdf", {"enum print-quality 5", "keyword media iso_a4_210x297mm"},
         {"--entry", "N", "--page", "A4", "--dpi", "720", "--halftone", "diffusion"}, 2},
        // PostScript, PNG and JPEG, decoded.
        {"black", TestPagePath(), "application/postscript", {}, {}, 2},
        {"colour", Image("png16m", "page.png"), "image/png", {}, {}, 1},
        {"black", Image("pnggray", "grey.png"), "image/png", {}, {}, 1},
        {"colour", Image("jpeg", "page.jpg"), "image/jpeg", {}, {}, 1},
        {"tenplane", Image("jpeggray", "grey.jpg"), "image/jpeg", {"keyword print-color-mode monochrome"}, {}, 1},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(std::string(job.printer) + " " + fs::path(job.document).filename().string() + " " +
                     (job.attributes.empty() ? "" : job.attributes[0]));
        int id = 0;
        std::map<std::string, std::string> state = PrintAndWait(job.printer, job.document, job.format, job.attributes, id);
        ASSERT_EQ(state["job-state"], "completed") << state["job-state-message"] << server_->Log();
        const std::string stream = Output(job.printer, job.document);
        const decoder::StreamDecode decoded = Decode(stream);
        ASSERT_TRUE(decoded.ok) << "byte " << decoded.errorOffset << ": " << decoded.error;
        EXPECT_EQ(decoded.stats.jobHeaders, job.pages);
        EXPECT_GT(decoded.stats.bandsSent, 0);
        if (!job.reference.empty()) {
            EXPECT_TRUE(stream == Reference(job.document, job.reference)) << "the stream differs from inkband-print's";
        }
    }
}

TEST_F(PrinterAppJobs, PassesThePrintersOwnStreamThrough) {
    const std::string stream = Reference(Raster(300, 19), {"--entry", "K"});
    const std::string raw = Docs() + "/raw.prn";
    WriteFile(raw, stream);
    int id = 0;
    std::map<std::string, std::string> state = PrintAndWait("colour", raw, "application/vnd.inkband", {}, id);
    ASSERT_EQ(state["job-state"], "completed") << state["job-state-message"];
    EXPECT_TRUE(Output("colour", raw) == stream);
}

TEST_F(PrinterAppJobs, RefusesWhatThePrinterCannotPrintWithItsReason) {
    ASSERT_EQ(server_->AddPrinter("full", "inkband-entry-k", "file:///dev/full"), "");
    struct Refusal {
        const char* name;
        const char* printer;
        std::string document;
        std::vector<std::string> attributes;
        const char* reason;   // one of the job's reasons; "" for any
        const char* message;  // part of the job's message
    };
    const std::vector<Refusal> refusals = {
        {"too-wide", "colour", Raster(720, 19, "11x17"), {}, "document-unprintable-error",
         "page 1 is 7920 pixels wide at 720 dpi; entry K takes lines of at most 7740 pixels"},
        {"undeclared-resolution", "colour", Raster(200, 19), {}, "document-unprintable-error",
         "page 1 is at 200x200 dpi; this printer takes 300, 360 and 720 dpi"},
        // PAPPL refuses an undeclared raster type itself ("Unsupported raster
        // data seen." in its log), before the page reaches the callbacks.
        {"colour-to-black-only", "black", Raster(300, 19), {}, "", "Job aborted."},
        {"bad-vendor-value", "colour", Raster(360, 19), {"keyword inkband-halftone stochastic"}, "",
         "inkband-halftone=stochastic is not one of this printer's values (diffusion or dither)"},
        {"device-write-fails", "full", Raster(360, 19), {}, "", "cannot write the printer stream to the device"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Each under its own name, so that its device file is its own.
        const std::string document = Docs() + "/" + std::string(refusal.name) + ".pwg";
        fs::copy_file(refusal.document, document, fs::copy_options::overwrite_existing);
        int id = 0;
        std::map<std::string, std::string> state = PrintAndWait(refusal.printer, document, "image/pwg-raster",
                                                                refusal.attributes, id);
        EXPECT_EQ(state["job-state"], "aborted");
        if (refusal.reason[0] != '\0') {
            EXPECT_NE(state["job-state-reasons"].find(refusal.reason), std::string::npos) << state["job-state-reasons"];
        }
        EXPECT_NE(state["job-state-message"].find(refusal.message), std::string::npos) << state["job-state-message"];
        if (std::string(refusal.printer) != "full") {
            EXPECT_EQ(Output(refusal.printer, document), "");
        }
    }
}

TEST_F(PrinterAppJobs, ACancelledJobEndsItsStreamOnAWholeCommand) {
    // The device is a socket the test listens on with a small window and
    // reads only when it wants: the job waits for it mid-page. The page, an
    // even grey at 720 dpi, makes a stream larger than the socket buffers.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const std::string device = "socket://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ASSERT_EQ(server_->AddPrinter("socket", "inkband-entry-k", device), "");
    const std::string grey = Docs() + "/grey.pwg";
    WriteFile(Docs() + "/grey.ps", "0.5 setgray clippath fill showpage\n");
    const ProgramRun render = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pwgraster", "-r720",
                                          "-dcupsColorSpace=19", "-dcupsBitsPerColor=8", "-sPAPERSIZE=letter",
                                          "-dFIXEDMEDIA", "-sOutputFile=" + grey, Docs() + "/grey.ps"});
    ASSERT_EQ(render.status, 0) << render.errors;
    std::string problem;
    system::ChildProcess printing;
    ASSERT_TRUE(server_->StartPrint("socket", grey, "image/pwg-raster", printing, problem)) << problem;
    const int id = 1;  // the printer's first job

    pollfd incoming{listener, POLLIN, 0};
    ASSERT_EQ(poll(&incoming, 1, 60000), 1) << "the job did not open its device";
    const int reader = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    ASSERT_GE(reader, 0);
    std::string stream;
    char buffer[65536];
    // Some of the page, read within at most 60 s; the job then waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stream.size() < 65536 && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{reader, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) continue;
        const ssize_t count = read(reader, buffer, sizeof buffer);
        if (count <= 0) break;
        stream.append(buffer, static_cast<std::size_t>(count));
    }
    ASSERT_GE(stream.size(), 65536u) << server_->Log();
    EXPECT_EQ(server_->JobAttributes("socket", id)["job-state"], "processing");
    const std::string cancel = std::string("{\n  NAME \"Cancel\"\n  OPERATION Cancel-Job\n  GROUP operation-attributes-tag\n"
                                           "  ATTR charset attributes-charset utf-8\n"
                                           "  ATTR naturalLanguage attributes-natural-language en\n"
                                           "  ATTR uri printer-uri $uri\n  ATTR integer job-id ") +
                               std::to_string(id) + "\n  ATTR name requesting-user-name tester\n  STATUS successful-ok\n}\n";
    const ProgramRun cancelled = server_->Ipp("/ipp/print/socket", cancel);
    ASSERT_EQ(cancelled.status, 0) << cancelled.output;
    // The rest of the stream, to its end (the device closed), at most 60 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        pollfd wait{reader, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) continue;
        const ssize_t count = read(reader, buffer, sizeof buffer);
        if (count <= 0) break;
        stream.append(buffer, static_cast<std::size_t>(count));
    }
    close(reader);
    int printed = 0;
    EXPECT_TRUE(printing.WaitFor(60, printed));
    std::map<std::string, std::string> state = server_->WaitForJob("socket", id);
    EXPECT_EQ(state["job-state"], "canceled");
    // Whole commands to the end, and less than the whole page.
    const decoder::StreamDecode decoded = Decode(stream);
    EXPECT_TRUE(decoded.ok) << "byte " << decoded.errorOffset << " of " << stream.size() << ": " << decoded.error;
    const std::string whole = Reference(grey, {"--entry", "K", "--halftone", "diffusion"});
    EXPECT_LT(stream.size(), whole.size());
}

}  // namespace
}  // namespace inkband::test
