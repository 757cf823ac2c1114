// The print queue on a real CUPS server: the test starts its own cupsd on a
// loopback port with a private configuration (every folder in the test's
// own, a private ServerBin whose filter folder holds the project's filters,
// file: devices allowed), adds queues from the PPD with lpadmin, prints a
// PDF, a PostScript file and a CUPS raster file with lp, the registration
// page as PDF, PostScript, PNG and JPEG in each of the queue's colour
// models, fitted and turned pages, waits for each job to complete, decodes
// what each queue's file device received (the registration page's marks
// where every other path puts them and its colours on their inks, a turned
// page's mark where the turn takes it), and stops the server
// by its process id. CUPS' own mime.types (its DataDir, left at the
// system's) types the images; the PPD's filter lines convert them.
//
// cupsd run as root refuses to run filters as root: they run as lp, which
// must reach the filters and the library (the build tree is readable to
// all). cupsd starts filters through ServerBin/daemon/cups-exec, so the
// private ServerBin links the system's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "print_fixtures.h"
#include "system/child_process.h"

namespace inkband::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemCupsExec = "/usr/lib/cups/daemon/cups-exec";

class CupsServer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/sbin/cupsd")) << "cupsd is missing (Debian package cups-daemon)";
        ASSERT_TRUE(fs::exists(kSystemCupsExec)) << "cups-exec is missing (Debian package cups-daemon)";
        folder_ = TestFolder("cupsd");
        for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "bin/filter", "bin/daemon", "out"}) {
            fs::create_directories(folder_ + "/" + sub);
        }
        for (const std::string& filter : {FilterPath(), PreFilterPath(), ImageFilterPath()}) {
            fs::copy_file(filter, folder_ + "/bin/filter/" + fs::path(filter).filename().string());
        }
        fs::create_symlink(kSystemCupsExec, folder_ + "/bin/daemon/cups-exec");
        port_ = FreePort();
        ASSERT_GT(port_, 0);
        host_ = "127.0.0.1:" + std::to_string(port_);
        WriteFile(folder_ + "/conf/cupsd.conf",
                  "LogLevel info\n"
                  "Listen " + host_ + "\n"
                  "Browsing Off\n"
                  "WebInterface No\n"
                  "DefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        // As root, cupsd runs filters as lp; as anyone else, as that user.
        const std::string user = geteuid() == 0 ? "User lp\nGroup lp\n" : "";
        WriteFile(folder_ + "/conf/cups-files.conf",
                  user + "FileDevice Yes\n"
                         "Printcap " + folder_ + "/state/printcap\n"
                         "ServerRoot " + folder_ + "/conf\n"
                         "RequestRoot " + folder_ + "/spool\n"
                         "TempDir " + folder_ + "/spool/tmp\n"
                         "CacheDir " + folder_ + "/cache\n"
                         "StateDir " + folder_ + "/state\n"
                         "ServerBin " + folder_ + "/bin\n"
                         "AccessLog " + folder_ + "/log/access_log\n"
                         "ErrorLog " + folder_ + "/log/error_log\n"
                         "PageLog " + folder_ + "/log/page_log\n");

        log_ = std::fopen((folder_ + "/log/cupsd.out").c_str(), "wb");
        system::ChildStreams streams;
        streams.out = fileno(log_);
        streams.err = fileno(log_);
        ASSERT_TRUE(cupsd_.Start({"/usr/sbin/cupsd", "-f", "-c", folder_ + "/conf/cupsd.conf", "-s",
                                  folder_ + "/conf/cups-files.conf"},
                                 streams))
            << cupsd_.error();
        // Waits for the scheduler, at most 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const ProgramRun status = RunProgram({"lpstat", "-h", host_, "-r"}, "", "", {}, 10);
            if (status.output.find("scheduler is running") != std::string::npos) break;
            int exited = 0;
            ASSERT_FALSE(cupsd_.WaitFor(0, exited)) << "cupsd ended (" << exited << "): " << ServerLog();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "cupsd did not answer: " << ServerLog();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void TearDown() override {
        if (cupsd_.running()) {
            cupsd_.Signal(SIGTERM);
            int status = 0;
            if (!cupsd_.WaitFor(30, status)) {
                cupsd_.Signal(SIGKILL);
                cupsd_.Wait();
            }
        }
        if (log_ != nullptr) std::fclose(log_);
    }

    std::string ServerLog() const {
        return ReadFile(folder_ + "/log/cupsd.out") + ReadFile(folder_ + "/log/error_log");
    }

    // Adds a queue whose file device writes `device`.
    void AddQueue(const std::string& queue, const std::string& device, const std::vector<std::string>& options) {
        std::vector<std::string> argv = {"lpadmin", "-h", host_, "-p", queue, "-E", "-v", "file://" + device, "-P", PpdPath()};
        for (const std::string& option : options) argv.insert(argv.end(), {"-o", option});
        const ProgramRun run = RunProgram(argv, "", "", {}, 60);
        ASSERT_EQ(run.status, 0) << run.errors << ServerLog();
        // Printer drivers are deprecated in this CUPS; lpadmin says so.
        if (!run.errors.empty()) {
            EXPECT_NE(run.errors.find("deprecated"), std::string::npos) << run.errors;
        }
    }

    // Prints `file` on `queue` with the job's `options`; the job's id.
    std::string Print(const std::string& queue, const std::string& file, const std::vector<std::string>& options) {
        std::vector<std::string> argv = {"lp", "-h", host_, "-d", queue};
        for (const std::string& option : options) argv.insert(argv.end(), {"-o", option});
        argv.push_back(file);
        const ProgramRun run = RunProgram(argv, "", "", {}, 60);
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::string marker = "request id is " + queue + "-";
        const std::size_t at = run.output.find(marker);
        if (at == std::string::npos) return "";
        const std::size_t start = at + marker.size();
        return run.output.substr(start, run.output.find(' ', start) - start);
    }

    // Waits, at most `seconds`, until no job is left to complete.
    bool AllJobsDone(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            const ProgramRun jobs = RunProgram({"lpstat", "-h", host_, "-W", "not-completed", "-o"}, "", "", {}, 10);
            if (jobs.status == 0 && jobs.output.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    std::string folder_;
    std::string host_;
    int port_ = -1;
    std::FILE* log_ = nullptr;
    system::ChildProcess cupsd_;
};

// What a job's stream is checked for beyond decoding: the test page's two
// pages, the registration page's marks in place, or the one mark of a
// corner-mark page at a place on the 4 x 6 inch sheet at 300 dpi.
enum class Check { kTwoPages, kRegistration, kMarkAt };

TEST_F(CupsServer, PrintsDocumentsImagesAndRasterThroughTheQueue) {
    // The documents: the test page as PostScript, as PDF, and as raster.
    const std::string pdf = folder_ + "/page.pdf";
    ASSERT_EQ(MakeTestPagePdf(pdf), "");
    printpath::GhostscriptRequest request;
    request.xdpi = request.ydpi = 150;
    const std::string raster = folder_ + "/page.ras";
    ASSERT_EQ(RenderTestPage(request, raster), "");
    // The registration page as images: a PNG rendered at 150 dpi (which it
    // states), a JPEG of its pixels at 150 dpi, and the same pixels stated
    // at 300 dpi (2 x 3 inches: only fitted do its marks land in place).
    const std::string png = folder_ + "/registration.png";
    ASSERT_EQ(RenderPng(RegistrationPagePath(), 150, png), "");
    uint32_t width = 0, height = 0;
    int components = 0;
    std::vector<std::vector<unsigned char>> rows;
    ASSERT_EQ(ReadPngPixels(png, width, height, components, rows), "");
    const std::string jpeg = folder_ + "/registration.jpg";
    WriteJpegRows(jpeg, components, width, height, rows, 150);
    const std::string small = folder_ + "/registration-small.png";
    WritePng(small, components == 1 ? 0 : 2, 8, width, height, rows, false, 300);
    // A portrait page (4 x 6 inches) with one mark by its top left corner:
    // printed landscape, it is turned a quarter counter-clockwise (its top
    // to the sheet's left edge) and fitted (6 x 4 inches scaled by 2/3 and
    // centred, from 500 pixels down), so the mark lands 100 pixels in from
    // the left, 1200 down (as it is, it would stay at 150, 150; turned the
    // other way it would land at 1100, 600).
    const std::string corner = folder_ + "/corner.ps";
    WriteCornerMarkPage(corner, 288, 432);

    // The registration page as PDF too.
    const std::string registrationPdf = folder_ + "/registration.pdf";
    const ProgramRun pdfwrite = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                            "-sOutputFile=" + registrationPdf, RegistrationPagePath()});
    ASSERT_EQ(pdfwrite.status, 0) << pdfwrite.errors;

    struct Job {
        std::string queue;
        std::string document;
        std::vector<std::string> options;
        std::vector<std::string> jobOptions;  // lp -o
        Check check;
        Laid laid = Laid::kActualSize;  // kRegistration: how the page lies on the sheet
        bool grey = false;              // kRegistration: black ink alone
        double x = 0, y = 0;            // kMarkAt: where the mark's centre lands, in pixels
    };
    const std::vector<std::string> sheet = {"PageSize=4x6", "Resolution=300dpi"};
    const auto with = [&sheet](std::vector<std::string> options) {
        options.insert(options.end(), sheet.begin(), sheet.end());
        return options;
    };
    std::vector<Job> jobs = {
        {"inkband-pdf", pdf, {"InkbandEntry=K", "PageSize=4x6", "Resolution=300dpi"}, {}, Check::kTwoPages},
        {"inkband-ps", TestPagePath(), {"InkbandEntry=G", "PageSize=A6", "Resolution=300dpi", "ColorModel=CMYK"}, {},
         Check::kTwoPages},
        {"inkband-raster", raster, {"InkbandEntry=N"}, {}, Check::kTwoPages},
        // Fitted into the printable area: a document by default, an image
        // stated at 300 dpi (2 x 3 inches) when print-scaling says fit.
        {"inkband-registration", RegistrationPagePath(), with({"InkbandEntry=D"}), {}, Check::kRegistration,
         Laid::kFit, true},
        {"inkband-fit", small, with({"InkbandEntry=D"}), {"print-scaling=fit"}, Check::kRegistration, Laid::kFit,
         true},
        {"inkband-landscape", corner, with({"InkbandEntry=D"}), {"orientation-requested=4"}, Check::kMarkAt,
         Laid::kActualSize, true, 131.5, 1180.5},
        // lp -o landscape sends an option of its own, taken as the same.
        {"inkband-lp-landscape", corner, with({"InkbandEntry=D"}), {"landscape"}, Check::kMarkAt, Laid::kActualSize,
         true, 131.5, 1180.5},
    };
    // Every document kind in every colour model of the queue, unscaled: the
    // marks in place and the colours on their inks (entry A's four 1-bit
    // planes), black ink alone in the grey and black models.
    const struct {
        const char* name;
        std::string path;
    } documents[] = {{"pdf", registrationPdf}, {"ps", RegistrationPagePath()}, {"png", png}, {"jpeg", jpeg}};
    for (const auto& document : documents) {
        for (const char* model : {"RGB", "CMYK", "Gray", "Black"}) {
            const bool grey = std::string(model) == "Gray" || std::string(model) == "Black";
            jobs.push_back({std::string("inkband-") + document.name + "-" + model, document.path,
                            with({"InkbandEntry=A", std::string("ColorModel=") + model}), {"print-scaling=none"},
                            Check::kRegistration, Laid::kActualSize, grey});
        }
    }
    std::vector<std::string> ids;
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.queue);
        AddQueue(job.queue, folder_ + "/out/" + job.queue + ".prn", job.options);
        ids.push_back(Print(job.queue, job.document, job.jobOptions));
        ASSERT_FALSE(ids.back().empty());
    }
    ASSERT_TRUE(AllJobsDone(120)) << ServerLog();

    const std::string log = ReadFile(folder_ + "/log/error_log");
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].queue);
        EXPECT_NE(log.find("[Job " + ids[i] + "] Job completed."), std::string::npos) << log;
        const std::string stream = ReadFile(folder_ + "/out/" + jobs[i].queue + ".prn");
        ASSERT_FALSE(stream.empty());
        const decoder::StreamDecode decoded =
            decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
        ASSERT_TRUE(decoded.ok) << "byte " << decoded.errorOffset << ": " << decoded.error;
        // A standard job: every page begins with a job header.
        EXPECT_EQ(decoded.stats.jobHeaders, jobs[i].check == Check::kTwoPages ? 2 : 1);
        EXPECT_GT(decoded.stats.bandsSent, 0);
        if (jobs[i].check == Check::kRegistration) {
            // The queue puts the marks where every other path puts them, and
            // each colour on its inks.
            EXPECT_EQ(RegistrationProblem(stream, 300, jobs[i].laid), "");
            EXPECT_EQ(RegistrationColourProblem(stream, 300, jobs[i].laid, jobs[i].grey), "");
        } else if (jobs[i].check == Check::kMarkAt) {
            double x = 0, y = 0;
            ASSERT_EQ(InkCentre(stream, x, y), "");
            EXPECT_NEAR(x, jobs[i].x, 1.5);
            EXPECT_NEAR(y, jobs[i].y, 1.5);
        }
    }
}

}  // namespace
}  // namespace inkband::test
