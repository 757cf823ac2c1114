// The print queue on a real CUPS server: the test starts its own cupsd on a
// loopback port with a private configuration (every folder in the test's
// own, a private ServerBin whose filter folder holds the project's filters,
// file: devices allowed), adds queues from the PPD with lpadmin, prints a
// PDF, a PostScript file and a CUPS raster file with lp, and the
// registration page, waits for each job to complete, decodes what each
// queue's file device received (the registration page's marks where every
// other path puts them), and stops the server by its process id.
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

// A loopback port nobody listens on now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

class CupsServer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/sbin/cupsd")) << "cupsd is missing (Debian package cups-daemon)";
        ASSERT_TRUE(fs::exists(kSystemCupsExec)) << "cups-exec is missing (Debian package cups-daemon)";
        folder_ = TestFolder("cupsd");
        for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "bin/filter", "bin/daemon", "out"}) {
            fs::create_directories(folder_ + "/" + sub);
        }
        for (const std::string& filter : {FilterPath(), PreFilterPath()}) {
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

    // Prints `file` on `queue`; the job's id.
    std::string Print(const std::string& queue, const std::string& file) {
        const ProgramRun run = RunProgram({"lp", "-h", host_, "-d", queue, file}, "", "", {}, 60);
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

TEST_F(CupsServer, PrintsPdfPostScriptAndRasterThroughTheQueue) {
    // The documents: the test page as PostScript, as PDF, and as raster.
    const std::string pdf = folder_ + "/page.pdf";
    ASSERT_EQ(MakeTestPagePdf(pdf), "");
    printpath::GhostscriptRequest request;
    request.xdpi = request.ydpi = 150;
    const std::string raster = folder_ + "/page.ras";
    ASSERT_EQ(RenderTestPage(request, raster), "");

    const struct {
        const char* queue;
        std::string document;
        std::vector<std::string> options;
    } jobs[] = {
        {"inkband-pdf", pdf, {"InkbandEntry=K", "PageSize=4x6", "Resolution=300dpi"}},
        {"inkband-ps", TestPagePath(), {"InkbandEntry=G", "PageSize=A6", "Resolution=300dpi", "ColorModel=CMYK"}},
        {"inkband-raster", raster, {"InkbandEntry=N"}},
        {"inkband-registration", RegistrationPagePath(), {"InkbandEntry=D", "PageSize=4x6", "Resolution=300dpi"}},
    };
    std::vector<std::string> ids;
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.queue);
        AddQueue(job.queue, folder_ + "/out/" + job.queue + ".prn", job.options);
        ids.push_back(Print(job.queue, job.document));
        ASSERT_FALSE(ids.back().empty());
    }
    ASSERT_TRUE(AllJobsDone(120)) << ServerLog();

    const std::string log = ReadFile(folder_ + "/log/error_log");
    for (std::size_t i = 0; i < std::size(jobs); ++i) {
        SCOPED_TRACE(jobs[i].queue);
        EXPECT_NE(log.find("[Job " + ids[i] + "] Job completed."), std::string::npos) << log;
        const std::string stream = ReadFile(folder_ + "/out/" + jobs[i].queue + ".prn");
        ASSERT_FALSE(stream.empty());
        const decoder::StreamDecode decoded =
            decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
        ASSERT_TRUE(decoded.ok) << "byte " << decoded.errorOffset << ": " << decoded.error;
        // A standard job: every page begins with a job header.
        const bool registration = std::string(jobs[i].queue) == "inkband-registration";
        EXPECT_EQ(decoded.stats.jobHeaders, registration ? 1 : 2);
        EXPECT_GT(decoded.stats.bandsSent, 0);
        // The queue puts the marks where every other path puts them.
        if (registration) {
            EXPECT_EQ(RegistrationProblem(stream, 300, Laid::kFit), "");
        }
    }
}

}  // namespace
}  // namespace inkband::test
