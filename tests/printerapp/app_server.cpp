/*
 * Runs the printer application as a child process and talks to it in three ways: sub-commands over
 * its local socket, IPP through ipptool, and plain HTTP over a hand-made socket. Start picks the
 * port and opens the log, then polls until both the port and the local socket are there, so the
 * request methods belong after it. Requests are written as ipptool test files into the server's
 * folder, and their printed answers are parsed back into name and value maps. The folder, the port
 * and the user id are shared by all of this, and they decide the URIs, the socket's path and the
 * prefix that switches users.
 */
#include "app_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace inkband::test {

namespace fs = std::filesystem;

std::string PrinterAppPath() { return INKBAND_PRINTER_APP; }

// Takes the lines shaped like "name (type) = value" and skips the rest. "    job-state (enum) =
// completed" gives "job-state" and "completed". A last line without a newline counts too.
std::map<std::string, std::string> IppAttributes(const std::string& output) {
    std::map<std::string, std::string> attributes;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const std::size_t open = line.find(" (");
        const std::size_t equals = line.find(") = ");
        if (open == std::string::npos || equals == std::string::npos || equals < open) continue;
        std::string name = line.substr(0, open);
        // For a name of blanks alone, find_first_not_of returns npos and erase empties the string,
        // so the next check drops the line. That check also drops titles and other text with a
        // space inside the name.
        name.erase(0, name.find_first_not_of(' '));
        if (name.empty() || name.find(' ') != std::string::npos) continue;
        attributes[name] = line.substr(equals + 4);
    }
    return attributes;
}

namespace {

// Connects to the loopback port: whether someone listens there.
bool Answers(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

AppServer::AppServer(const std::string& name) : folder_(TestFolder("printer-app-" + name)) {
    // As root the server runs as nobody, who must reach the folder.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody != nullptr) {
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
        }
        // Group and others get only the execute bit: they can pass through the folder to a path
        // they know, but not list it. The owner's full rights go to the server's user with the
        // hand-over that follows, when the test runs as root.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        HandOver(folder_);
    } else {
        uid_ = geteuid();
        gid_ = getegid();
    }
}

AppServer::~AppServer() {
    if (server_.running()) Stop();
    if (log_ != nullptr) std::fclose(log_);
}

// Does nothing unless the test is root, as only root may give files away. A folder is handed over
// with all it holds at that moment; files made later need another call. The first failure ends the
// walk without a report.
void AppServer::HandOver(const std::string& path) const {
    if (geteuid() != 0) return;
    if (chown(path.c_str(), uid_, gid_) != 0) return;
    if (fs::is_directory(path)) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
            if (chown(entry.path().c_str(), uid_, gid_) != 0) return;
        }
    }
}

std::vector<std::string> AppServer::AsServerUser() const {
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        // The group ids are dropped along with the user id, otherwise the server would keep root's
        // supplementary groups. The "--" ends setpriv's own options, so what follows is the
        // command.
        prefix = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
    }
    // The local socket lies in TMPDIR; TLS keys would go under HOME.
    prefix.insert(prefix.end(), {"env", "HOME=" + folder_, "TMPDIR=" + folder_});
    // The prefix ends in env's assignments, so a caller can append a program and its arguments
    // directly.
    return prefix;
}

std::string AppServer::uri(const std::string& resource, const std::string& credentials) const {
    return "ipp://" + (credentials.empty() ? "" : credentials + "@") + "127.0.0.1:" + std::to_string(port_) + resource;
}

bool AppServer::Start(const std::vector<std::string>& options, std::string& problem) {
    // The port is chosen once and kept, so a server started again after Stop answers at the same
    // URIs.
    if (port_ < 0) port_ = FreePort();
    std::vector<std::string> argv = AsServerUser();
    argv.insert(argv.end(), {PrinterAppPath(), "server", "-o", "state-directory=" + folder_ + "/state", "-o",
                             "server-port=" + std::to_string(port_), "-o", "listen-hostname=127.0.0.1", "-o", "tls=off",
                             "-o", "log-file=-", "-o", "log-level=info"});
    for (const std::string& option : options) argv.insert(argv.end(), {"-o", option});
    // Opened for appending and kept open across restarts, so Log() returns the output of all runs
    // of this object, not just the latest.
    if (log_ == nullptr) log_ = std::fopen((folder_ + "/server.log").c_str(), "ab");
    system::ChildStreams streams;
    streams.out = fileno(log_);
    streams.err = fileno(log_);
    if (!server_.Start(argv, streams)) {
        problem = server_.error();
        return false;
    }
    // Waits for the port and the local socket, at most 30 seconds.
    const std::string socket = folder_ + "/inkband-printer-app" + std::to_string(uid_) + ".sock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both are needed: IPP and HTTP requests use the port, the sub-commands the socket.
    while (!(Answers(port_) && fs::exists(socket))) {
        int status = 0;
        // A wait of zero seconds only polls. A server that exits early, on a bad option for
        // example, is then reported at once with its log instead of after the full 30 seconds.
        if (server_.WaitFor(0, status)) {
            problem = "the server ended (" + std::to_string(status) + "): " + Log();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            problem = "the server did not answer: " + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool AppServer::Running() {
    int status = 0;
    return server_.running() && !server_.WaitFor(0, status);
}

// Returns true also when nothing was running. After the time limit it kills the server and waits
// without a bound, since SIGKILL cannot be caught or ignored.
bool AppServer::Stop(double seconds) {
    if (!server_.running()) return true;
    server_.Signal(SIGTERM);
    int status = 0;
    if (server_.WaitFor(seconds, status)) return true;
    server_.Signal(SIGKILL);
    server_.Wait();
    return false;
}

std::string AppServer::Log() const { return ReadFile(folder_ + "/server.log"); }

// Runs with the server's user and TMPDIR, because the socket's path depends on both.
ProgramRun AppServer::Sub(const std::vector<std::string>& arguments, double seconds) {
    std::vector<std::string> argv = AsServerUser();
    argv.push_back(PrinterAppPath());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, "", "", {}, seconds);
}

std::string AppServer::AddPrinter(const std::string& name, const std::string& driver, const std::string& device) {
    const ProgramRun run = Sub({"add", "-d", name, "-m", driver, "-v", device});
    return run.status == 0 ? "" : "add " + name + ": exit " + std::to_string(run.status) + ": " + run.errors + run.output;
}

// The counter gives each request a file of its own, and none is deleted here, so an ipptool still
// running keeps its file while later requests are written.
std::string AppServer::WriteTest(const std::string& test) {
    const std::string file = folder_ + "/request-" + std::to_string(++tests_) + ".test";
    WriteFile(file, test);
    return file;
}

ProgramRun AppServer::Ipp(const std::string& resource, const std::string& test, const std::vector<std::string>& defines,
                          double seconds) {
    const std::string file = WriteTest(test);
    std::vector<std::string> argv = {"ipptool", "-tv"};
    for (const std::string& define : defines) argv.insert(argv.end(), {"-d", define});
    argv.insert(argv.end(), {uri(resource), file});
    return RunProgram(argv, "", "", {}, seconds);
}

ProgramRun AppServer::IppAs(const std::string& credentials, const std::string& resource, const std::string& test) {
    return RunProgram({"ipptool", "-tv", uri(resource, credentials), WriteTest(test)}, "", "", {}, 120);
}

namespace {

// ipptool replaces $uri with the URI from its command line, so the same text serves any printer.
constexpr const char* kOperationHead =
    "  GROUP operation-attributes-tag\n"
    "  ATTR charset attributes-charset utf-8\n"
    "  ATTR naturalLanguage attributes-natural-language en\n"
    "  ATTR uri printer-uri $uri\n"
    "  ATTR name requesting-user-name tester\n";

}  // namespace

std::string AppServer::PrintTest(const std::string& file, const std::string& format,
                                 const std::vector<std::string>& attributes) {
    std::string test = std::string("{\n  NAME \"Print\"\n  OPERATION Print-Job\n") + kOperationHead +
                       "  ATTR mimeMediaType document-format " + format + "\n  ATTR name job-name \"" +
                       fs::path(file).filename().string() + "\"\n";
    // The job group is opened only before the first extra attribute; without any, the request has
    // no job group at all.
    bool jobGroup = false;
    for (const std::string& attribute : attributes) {
        if (!jobGroup) test += "  GROUP job-attributes-tag\n";
        jobGroup = true;
        test += "  ATTR " + attribute + "\n";
    }
    test += "  FILE " + file + "\n  STATUS successful-ok\n  EXPECT job-id\n}\n";
    return test;
}

// Start must have run before, as it opens the log that takes ipptool's output. The process belongs
// to the caller, who has to wait for it.
bool AppServer::StartPrint(const std::string& printer, const std::string& file, const std::string& format,
                           system::ChildProcess& ipptool, std::string& problem) {
    const std::string test = WriteTest(PrintTest(file, format, {}));
    system::ChildStreams streams;
    streams.out = streams.err = fileno(log_);
    if (!ipptool.Start({"ipptool", "-t", uri("/ipp/print/" + printer), test}, streams)) {
        problem = ipptool.error();
        return false;
    }
    return true;
}

int AppServer::Print(const std::string& printer, const std::string& file, const std::string& format,
                     const std::vector<std::string>& attributes, std::string& problem) {
    const ProgramRun run = Ipp("/ipp/print/" + printer, PrintTest(file, format, attributes));
    const std::map<std::string, std::string> answer = IppAttributes(run.output);
    const auto id = answer.find("job-id");
    // Both are checked: ipptool must report success and the answer must hold an id to convert.
    if (run.status != 0 || id == answer.end()) {
        problem = "Print-Job failed: " + run.output + run.errors;
        return -1;
    }
    return std::stoi(id->second);
}

// ipptool's exit status is not looked at: a failed request yields whatever attributes were
// printed, possibly none.
std::map<std::string, std::string> AppServer::JobAttributes(const std::string& printer, int id) {
    const std::string test = std::string("{\n  NAME \"Job\"\n  OPERATION Get-Job-Attributes\n") + kOperationHead +
                             "  ATTR integer job-id " + std::to_string(id) +
                             "\n  ATTR keyword requested-attributes all\n  STATUS successful-ok\n}\n";
    return IppAttributes(Ipp("/ipp/print/" + printer, test).output);
}

std::map<std::string, std::string> AppServer::WaitForJob(const std::string& printer, int id, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::map<std::string, std::string> job = JobAttributes(printer, id);
        const std::string state = job["job-state"];
        if (state == "completed" || state == "aborted" || state == "canceled") return job;
        // On timeout the last answer is returned as it is, so callers must check job-state
        // themselves. The limit is tested between requests, and a slow request can overrun it.
        if (std::chrono::steady_clock::now() > deadline) return job;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

namespace {

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        // A group of n bytes gives n + 1 digits, then padding. "ab" becomes the group 0x616200,
        // whose 6-bit parts 24, 22 and 8 give "YWI", and the fourth place is "=".
        for (std::size_t k = 0; k < 4; ++k) text += k <= count ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// Whether the answer has its headers and all of a Content-Length body.
bool WholeBody(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    const std::size_t field = answer.find("\r\nContent-Length: ");
    // A match beyond the blank line is body text, not a header.
    if (end == std::string::npos || field == std::string::npos || field > end) return false;
    // The 4 is the blank line's "\r\n\r\n", the 18 the length of the searched field name. With the
    // headers ending at offset 100 and a length of 5, the answer is whole at 109 bytes.
    return answer.size() - end - 4 >= std::stoul(answer.substr(field + 18));
}

}  // namespace

std::string AppServer::Get(const std::string& path, const std::string& credentials) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    timeval limit{30, 0};
    // Bounds each read, not the whole exchange; a silent server ends the loop below with what has
    // arrived.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string authorization =
            credentials.empty() ? "" : "Authorization: Basic " + Base64(credentials) + "\r\n";
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                    "\r\n" + authorization + "Connection: close\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            // To the end of a chunked body, of a body of a given length
            // (PAPPL's refusals keep the connection), or of the connection.
            char buffer[65536];
            ssize_t count = 0;
            while (answer.find("\r\n0\r\n\r\n") == std::string::npos && !WholeBody(answer) &&
                   (count = read(fd, buffer, sizeof buffer)) > 0) {
                answer.append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    close(fd);
    // Empty when the connection or the write failed. A chunked body is returned with its chunk
    // sizes still in the text.
    return answer;
}

}  // namespace inkband::test
