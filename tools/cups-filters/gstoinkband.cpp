// gstoinkband: the CUPS filter for PDF and PostScript on a print queue with
// no conversion filters of its own: job-id user title copies options
// [file]. It renders the document with Ghostscript (safe mode, its cups
// device) to CUPS raster at the resolution, colour model and paper size
// that the queue's PPD and the options give, and hands that raster on a
// pipe to rastertoinkband (found beside this program), whose printer stream
// is the output. SIGTERM is passed on to both.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cups-filters/filter_arguments.h"
#include "cups-filters/queue_options.h"
#include "printpath/sources/ghostscript.h"
#include "system/child_process.h"
#include "system/stop_signal.h"
#include "system/whole_io.h"

namespace {

using namespace inkband;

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
    std::string path;
    const int fd = system::MakeTemporaryFile("gstoinkband", path);
    if (fd < 0) {
        error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return "";
    }
    const system::CopyEnd end = system::CopyAll(STDIN_FILENO, fd);
    const int reason = errno;
    close(fd);
    if (end != system::CopyEnd::kDone) {
        error = std::string("cannot spool the document: ") + std::strerror(reason);
        unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "gstoinkband", "Prints PDF or PostScript: Ghostscript renders it, rastertoinkband prints the raster.", argc,
        argv, arguments);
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

    system::StopOnSignals({SIGTERM});

    int ends[2];
    if (!system::MakePipe(ends)) return Fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    filter::Message("INFO", "Rendering with Ghostscript at " + std::to_string(request.xdpi) + "x" +
                                std::to_string(request.ydpi) + " dpi");
    system::ChildProcess ghostscript;
    system::ChildProcess raster;
    if (!printpath::StartGhostscript(request, ends[1], -1, ghostscript, error)) {
        close(ends[0]);
        close(ends[1]);
        if (!spooled.empty()) unlink(spooled.c_str());
        return Fail(error);
    }
    system::PassStopTo(0, ghostscript.pid());
    std::vector<std::string> filterArguments = {OwnFolder() + "rastertoinkband"};
    if (!arguments.index.empty()) filterArguments.insert(filterArguments.end(), {"--index", arguments.index});
    filterArguments.insert(filterArguments.end(), {arguments.job, arguments.user, arguments.title,
                                                   std::to_string(arguments.copies), arguments.options});
    system::ChildStreams streams;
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
    system::PassStopTo(1, raster.pid());

    const int rendered = ghostscript.Wait();
    const int printed = raster.Wait();
    system::PassStopTo(0, -1);
    system::PassStopTo(1, -1);
    if (!spooled.empty()) unlink(spooled.c_str());
    if (system::stopSignal != 0) {
        filter::Message("INFO", "Job cancelled");
        return 1;
    }
    if (rendered != 0) return Fail("Ghostscript could not render the document (exit status " + std::to_string(rendered) + ")");
    return printed;
}
