// The printer application run for real in a test: started in a folder of
// its own (state, spool, log, its local socket) on a free loopback port
// with TLS off, as an ordinary user (nobody, through setpriv, when the
// test runs as root), waited for with a bound and stopped by its process
// id; its sub-commands, and IPP requests sent with ipptool.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "print_fixtures.h"
#include "system/child_process.h"

namespace inkband::test {

std::string PrinterAppPath();  // the program, from the build


// The attributes of an `ipptool -tv` answer: name to value as ipptool
// prints them ("job-state" -> "completed"); the last of a name wins.
std::map<std::string, std::string> IppAttributes(const std::string& output);

class AppServer {
public:
    // A fresh folder named `name`, readable by the user the server runs as.
    explicit AppServer(const std::string& name);
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    // Starts the server with `options` (-o NAME=VALUE each) beside the
    // test's own; false with `problem` when it did not answer in time.
    bool Start(const std::vector<std::string>& options, std::string& problem);
    // SIGTERM, then waits at most `seconds`; false when it was still up.
    bool Stop(double seconds = 20);
    bool Running();

    // A sub-command over the local socket, as the server's user.
    ProgramRun Sub(const std::vector<std::string>& arguments, double seconds = 60);
    // Adds printer `name` with `driver` on `device`; "" or what went wrong.
    std::string AddPrinter(const std::string& name, const std::string& driver, const std::string& device);

    // ipptool -tv with `test` (a test file's text written to the folder)
    // against `resource` ("/ipp/print/NAME").
    ProgramRun Ipp(const std::string& resource, const std::string& test, const std::vector<std::string>& defines = {},
                   double seconds = 120);
    // The same with `credentials` ("USER:PASSWORD") in the printer's URI,
    // which ipptool answers a request for authentication with.
    ProgramRun IppAs(const std::string& credentials, const std::string& resource, const std::string& test);
    // Prints `file` (as `format`, with extra ATTR lines) on `printer`; the
    // job's id, or -1 with the reason in `problem`.
    int Print(const std::string& printer, const std::string& file, const std::string& format,
              const std::vector<std::string>& attributes, std::string& problem);
    // The same Print-Job sent by an ipptool that runs on (PAPPL answers a
    // raster document only once it has printed it); false with `problem`.
    bool StartPrint(const std::string& printer, const std::string& file, const std::string& format,
                    system::ChildProcess& ipptool, std::string& problem);
    // The job's attributes once it has ended, waiting at most `seconds`.
    std::map<std::string, std::string> WaitForJob(const std::string& printer, int id, double seconds = 120);
    std::map<std::string, std::string> JobAttributes(const std::string& printer, int id);

    // An HTTP GET of `path`: status line, headers and body; with
    // `credentials` ("USER:PASSWORD") as Basic authorization.
    std::string Get(const std::string& path, const std::string& credentials = "");

    std::string Log() const;
    const std::string& folder() const { return folder_; }
    std::string uri(const std::string& resource, const std::string& credentials = "") const;
    int port() const { return port_; }
    uid_t uid() const { return uid_; }  // the server's user
    // The prefix that runs a program as the server's user, in its folder.
    std::vector<std::string> AsServerUser() const;
    // Gives a path made by the test to the server's user.
    void HandOver(const std::string& path) const;

private:
    std::string PrintTest(const std::string& file, const std::string& format, const std::vector<std::string>& attributes);
    std::string WriteTest(const std::string& test);

    std::string folder_;
    int port_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int tests_ = 0;
    std::FILE* log_ = nullptr;
    system::ChildProcess server_;
};

}  // namespace inkband::test
