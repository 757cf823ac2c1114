// gstoinkband: the CUPS filter for PDF and PostScript on a print queue with
// no conversion filters of its own: job-id user title copies options
// [file]. It renders the document with Ghostscript (safe mode, its cups
// device) to CUPS raster at the resolution, colour model and paper size
// that the queue's PPD and the options give, and hands that raster on a
// pipe to rastertoinkband (found beside this program), whose printer stream
// is the output. SIGTERM is passed on to both.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filter/filter_arguments.h"
#include "filter/queue_options.h"
#include "printpath/system/child_process.h"
#include "printpath/sources/ghostscript.h"

namespace {

using namespace inkband;

volatile pid_t children[2] = {-1, -1};
volatile std::sig_atomic_t terminated = 0;

extern "C" void PassOnTerminate(int) {
    terminated = 1;
    for (const pid_t child : children) {
        if (child > 0) kill(child, SIGTERM);
    }
}

int Fail(const std::string& error) {
    filter::Message("ERROR", error);
    return 1;
}

// The folder this program lies in, with a trailing slash.
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    path[length] = '\0';
    std::string folder = path;
    return folder.substr(0, folder.rfind('/') + 1);
}

// Standard input copied to a temporary file, since Ghostscript reads PDF
// only from a file; its path, or "" with `error`.
std::string Spool(std::string& error) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && folder[0] == '/' ? folder : "/tmp") + "/gstoinkband.XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return "";
    }
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        bool written = got > 0;
        for (ssize_t done = 0; written && done < got;) {
            const ssize_t count = write(fd, buffer + done, static_cast<std::size_t>(got - done));
            if (count < 0 && errno == EINTR) continue;
            written = count > 0;
            done += count > 0 ? count : 0;
        }
        if (!written) {
            error = std::string("cannot spool the document: ") + std::strerror(errno);
            close(fd);
            unlink(pattern.c_str());
            return "";
        }
    }
    close(fd);
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "gstoinkband", "Prints PDF or PostScript: Ghostscript renders it, rastertoinkband prints the raster.", false,
        argc, argv, arguments);
    if (parsed >= 0) return parsed;
    std::signal(SIGPIPE, SIG_IGN);

    printpath::GhostscriptRequest request;
    std::string error;
    if (!filter::ReadRasterRequest(arguments.options, std::getenv("PPD"), request, error)) return Fail(error);

    std::string spooled;
    if (arguments.file.empty()) {
        spooled = Spool(error);
        if (spooled.empty()) return Fail(error);
        request.input = spooled;
    } else {
        request.input = arguments.file;
    }

    printpath::SetSignalHandler(SIGTERM, PassOnTerminate);

    int ends[2];
    if (!printpath::MakePipe(ends)) return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    filter::Message("INFO", "Rendering with Ghostscript at " + std::to_string(request.xdpi) + "x" +
                                std::to_string(request.ydpi) + " dpi");
    printpath::ChildProcess ghostscript;
    printpath::ChildProcess raster;
    if (!printpath::StartGhostscript(request, ends[1], -1, ghostscript, error)) {
        close(ends[0]);
        close(ends[1]);
        if (!spooled.empty()) unlink(spooled.c_str());
        return Fail(error);
    }
    children[0] = ghostscript.pid();
    std::vector<std::string> filterArguments = {OwnFolder() + "rastertoinkband"};
    if (!arguments.index.empty()) filterArguments.insert(filterArguments.end(), {"--index", arguments.index});
    filterArguments.insert(filterArguments.end(), {arguments.job, arguments.user, arguments.title,
                                                   std::to_string(arguments.copies), arguments.options});
    printpath::ChildStreams streams;
    streams.in = ends[0];
    const bool started = raster.Start(filterArguments, streams);
    close(ends[0]);
    close(ends[1]);
    if (!started) {
        ghostscript.Signal(SIGTERM);
        ghostscript.Wait();
        if (!spooled.empty()) unlink(spooled.c_str());
        return Fail(raster.error());
    }
    children[1] = raster.pid();

    const int rendered = ghostscript.Wait();
    const int printed = raster.Wait();
    children[0] = -1;
    children[1] = -1;
    if (!spooled.empty()) unlink(spooled.c_str());
    if (terminated != 0) {
        filter::Message("INFO", "Job cancelled");
        return 1;
    }
    if (rendered != 0) return Fail("Ghostscript could not render the document (exit status " + std::to_string(rendered) + ")");
    return printed;
}
