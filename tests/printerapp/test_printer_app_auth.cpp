// Administration behind PAM, printing open. With auth-service, the
// application takes an administration request over TCP, loopback
// included, only with a user name and password that the PAM service
// accepts (Basic authorization; without TLS only on loopback), and the
// sub-commands' over the local socket always. Printing asks for nothing:
// a job without credentials prints and decodes, its state, the jobs, the
// printer's attributes and the status pages are open, and so is cancelling
// one's own job; cancelling someone else's is administration. The test's
// PAM service is a file in /etc/pam.d of its own whose pam_exec check
// accepts the server's user with a password made for the run; it is
// removed when the test ends, and a later run removes one a killed run
// left. Writing it needs root: the test is skipped otherwise.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app_server.h"
#include "decoder/stream_decoder.h"

namespace inkband::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPamFolder = "/etc/pam.d";
constexpr const char* kServicePrefix = "inkband-printer-app-test-";

// A PAM service for one run: pam_exec runs a check that accepts `user`
// with `password` alone (PAM_USER, and the password on standard input).
class TestPamService {
public:
    TestPamService(const std::string& user, const std::string& password)
        : name_(kServicePrefix + std::to_string(getpid())),
          path_(std::string(kPamFolder) + "/" + name_),
          folder_(TestFolder("printer-app-auth-pam")) {
        RemoveLeftovers();
        // The check lies in a folder of root's that the server's user may
        // only read.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        const std::string check = folder_ + "/check";
        WriteFile(check, "#!/bin/sh\npassword=$(tr -d '\\000')\n[ \"$PAM_USER\" = \"" + user +
                             "\" ] && [ \"$password\" = \"" + password + "\" ]\n");
        chmod(check.c_str(), 0755);
        WriteFile(path_, "auth required pam_exec.so quiet expose_authtok " + check +
                             "\n"
                             "auth required pam_permit.so\n"
                             "account required pam_permit.so\n");
        written_ = fs::exists(path_);
    }
    ~TestPamService() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TestPamService(const TestPamService&) = delete;
    TestPamService& operator=(const TestPamService&) = delete;

    const std::string& name() const { return name_; }
    bool written() const { return written_; }

private:
    // The services of runs whose process has ended.
    static void RemoveLeftovers() {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(kPamFolder, error)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(kServicePrefix, 0) != 0) continue;
            const long pid = std::strtol(file.c_str() + std::string(kServicePrefix).size(), nullptr, 10);
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove(entry.path(), error);
        }
    }

    std::string name_;
    std::string path_;
    std::string folder_;
    bool written_ = false;
};

std::string RunPassword() {
    std::random_device device;
    std::string password;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", device());
        password += part;
    }
    return password;
}

// A request to a printer, or with `target` system-uri to the system.
std::string IppRequest(const std::string& operation, const std::string& attributes,
                       const std::string& target = "printer-uri") {
    return "{\n  NAME \"" + operation + "\"\n  OPERATION " + operation +
           "\n"
           "  GROUP operation-attributes-tag\n"
           "  ATTR charset attributes-charset utf-8\n"
           "  ATTR naturalLanguage attributes-natural-language en\n"
           "  ATTR uri " +
           target + " $uri\n  ATTR name requesting-user-name tester\n" + attributes + "  STATUS successful-ok\n}\n";
}

enum class Who { kNobody, kWrongPassword, kUser };

// An administration request (or, below, one that stays open): IPP to a
// resource, or a web page.
struct Administration {
    const char* what;
    const char* resource;  // IPP resource, or the page's path
    std::string ipp;       // the request; empty for a page
};

std::vector<Administration> Administrations() {
    return {
        {"Pause-Printer", "/ipp/print/colour", IppRequest("Pause-Printer", "")},
        {"Set-Printer-Attributes", "/ipp/print/colour",
         IppRequest("Set-Printer-Attributes", "  GROUP printer-attributes-tag\n  ATTR keyword inkband-halftone-default dither\n")},
        {"Set-System-Attributes", "/ipp/system",
         IppRequest("Set-System-Attributes", "  GROUP system-attributes-tag\n  ATTR text system-location shelf\n",
                    "system-uri")},
        {"printing defaults page", "/colour/printing", ""},
        {"settings page", "/config", ""},
        {"add printer page", "/addprinter", ""},
    };
}

// Sends the request as `who`; the answer's status: "successful-ok",
// "client-error-not-authenticated", ... for IPP, "200", "401", ... for pages.
std::string Send(AppServer& server, const Administration& request, const std::string& credentials) {
    if (request.ipp.empty()) {
        const std::string answer = server.Get(request.resource, credentials);
        return answer.rfind("HTTP/1.1 ", 0) == 0 ? answer.substr(9, 3) : "no answer: " + answer;
    }
    const ProgramRun run = server.IppAs(credentials, request.resource, request.ipp);
    if (run.status == 0) return "successful-ok";
    const std::size_t status = run.output.find("status-code = ");
    return status == std::string::npos ? "failed: " + run.output + run.errors
                                       : run.output.substr(status + 14, run.output.find(' ', status + 14) - status - 14);
}

TEST(PrinterAppAuth, AdministrationNeedsPamCredentialsAndPrintingDoesNot) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the test writes its own PAM service to /etc/pam.d (CI runs make test as root)";
    }
    AppServer server("auth");
    fs::create_directories(server.folder() + "/out");
    server.HandOver(server.folder());
    const passwd* account = getpwuid(server.uid());
    ASSERT_NE(account, nullptr);
    const std::string user = account->pw_name;
    const std::string password = RunPassword();
    TestPamService pam(user, password);
    ASSERT_TRUE(pam.written()) << "cannot write the PAM service " << pam.name();

    std::string problem;
    ASSERT_TRUE(server.Start({"auth-service=" + pam.name()}, problem)) << problem;
    // The local socket asks for nothing.
    ASSERT_EQ(server.AddPrinter("colour", "inkband-entry-k", "file://" + server.folder() + "/out"), "");

    const struct {
        Who who;
        const char* ipp;   // the IPP status
        const char* page;  // the HTTP status
    } callers[] = {
        {Who::kNobody, "client-error-not-authenticated", "401"},
        {Who::kWrongPassword, "client-error-not-authenticated", "401"},
        {Who::kUser, "successful-ok", "200"},
    };
    for (const auto& caller : callers) {
        const std::string credentials = caller.who == Who::kNobody        ? ""
                                        : caller.who == Who::kWrongPassword ? user + ":" + password + "x"
                                                                            : user + ":" + password;
        for (const Administration& request : Administrations()) {
            SCOPED_TRACE(std::string(request.what) + " as " + (credentials.empty() ? "no one" : credentials));
            EXPECT_EQ(Send(server, request, credentials), request.ipp.empty() ? caller.page : caller.ipp)
                << server.Log();
        }
    }
    // The refusals were PAM's, and so was the acceptance.
    const std::string log = server.Log();
    EXPECT_NE(log.find("Basic authentication of '" + user + "' failed."), std::string::npos) << log;
    EXPECT_NE(log.find("PAM authentication of '" + user + "' succeeded."), std::string::npos) << log;
    // What the authenticated requests changed.
    EXPECT_NE(server.Get("/colour/printing", user + ":" + password).find("<option value=\"dither\" selected>"),
              std::string::npos);

    // Printing asks for nothing: a job without credentials prints, and its
    // state, the printer's attributes, the jobs and the status page are
    // open to all.
    ASSERT_EQ(server.Sub({"resume", "-d", "colour"}).status, 0);
    const std::string document = server.folder() + "/page.pwg";
    const ProgramRun raster = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pwgraster", "-r300",
                                          "-dcupsColorSpace=19", "-dcupsBitsPerColor=8", "-sPAPERSIZE=letter",
                                          "-dFIXEDMEDIA", "-dLastPage=1", "-sOutputFile=" + document, TestPagePath()});
    ASSERT_EQ(raster.status, 0) << raster.errors;
    std::string why;
    const int id = server.Print("colour", document, "image/pwg-raster", {}, why);
    ASSERT_GT(id, 0) << why << server.Log();
    std::map<std::string, std::string> state = server.WaitForJob("colour", id);
    ASSERT_EQ(state["job-state"], "completed") << state["job-state-message"] << server.Log();
    const std::string stream = ReadFile(server.folder() + "/out/page.pwg.prn");
    const decoder::StreamDecode decoded =
        decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
    ASSERT_TRUE(decoded.ok) << "byte " << decoded.errorOffset << ": " << decoded.error;
    EXPECT_EQ(decoded.stats.jobHeaders, 1);
    EXPECT_GT(decoded.stats.bandsSent, 0);
    EXPECT_EQ(server.Get("/").substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(server.Get("/colour").substr(0, 15), "HTTP/1.1 200 OK");
    const std::string format = "  ATTR mimeMediaType document-format image/pwg-raster\n";
    for (const Administration& open : std::vector<Administration>{
             {"Get-Printer-Attributes", "/ipp/print/colour", IppRequest("Get-Printer-Attributes", "")},
             {"Validate-Job", "/ipp/print/colour", IppRequest("Validate-Job", format)},
             {"Get-Jobs", "/ipp/print/colour", IppRequest("Get-Jobs", "  ATTR keyword which-jobs all\n")},
         }) {
        SCOPED_TRACE(std::string(open.what) + " as no one");
        EXPECT_EQ(Send(server, open, ""), "successful-ok") << server.Log();
    }
    // Cancel-Job: one's own job without credentials; someone else's job
    // is administration.
    const auto create = [&]() {
        const ProgramRun run = server.Ipp("/ipp/print/colour", IppRequest("Create-Job", ""));
        const std::map<std::string, std::string> answer = IppAttributes(run.output);
        return answer.count("job-id") == 1 ? answer.at("job-id") : std::string("none: " + run.output);
    };
    const auto cancel = [](const std::string& job, const std::string& requester) {
        std::string request = IppRequest("Cancel-Job", "  ATTR integer job-id " + job + "\n");
        const std::string tester = "requesting-user-name tester";
        request.replace(request.find(tester), tester.size(), "requesting-user-name " + requester);
        return Administration{"Cancel-Job", "/ipp/print/colour", request};
    };
    const std::string own = create();
    EXPECT_EQ(Send(server, cancel(own, "tester"), ""), "successful-ok") << server.Log();
    const std::string other = create();
    EXPECT_EQ(Send(server, cancel(other, "someone-else"), ""), "client-error-not-authenticated");
    EXPECT_EQ(Send(server, cancel(other, "someone-else"), user + ":" + password + "x"), "client-error-not-authenticated");
    EXPECT_EQ(Send(server, cancel(other, "someone-else"), user + ":" + password), "successful-ok") << server.Log();

    // admin-group: the right password of a user outside the group is not
    // enough.
    ASSERT_TRUE(server.Stop(10));
    ASSERT_TRUE(server.Start({"auth-service=" + pam.name(), "admin-group=root"}, problem)) << problem;
    const std::string credentials = user + ":" + password;
    for (const Administration& request : Administrations()) {
        SCOPED_TRACE(std::string(request.what) + " outside admin-group");
        EXPECT_EQ(Send(server, request, credentials), request.ipp.empty() ? "403" : "client-error-forbidden");
    }
    EXPECT_TRUE(server.Stop(10));
}

}  // namespace
}  // namespace inkband::test
