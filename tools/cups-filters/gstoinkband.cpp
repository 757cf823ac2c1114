// gstoinkband: the CUPS filter for PDF and PostScript on a print queue with
// no conversion filters of its own: job-id user title copies options
// [file]. Ghostscript (safe mode, its cups device) renders the document to
// 8-bit sRGB CUPS raster at the resolution and paper size that the queue's
// PPD and the options give (the colour model is the job's: grey or colour), on a pipe that this filter reads and
// prints through the module as rastertoinkband prints a raster: the same
// job, the same messages. What goes wrong is told once, with its real
// reason: Ghostscript's own messages when it cannot render the document, the
// job's when it refuses a page (Ghostscript is then stopped, and its broken
// pipe is no failure of its own). SIGTERM stops the job between two module
// calls and Ghostscript with it.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cups-filters/filter_arguments.h"
#include "cups-filters/filter_job.h"
#include "cups-filters/queue_options.h"
#include "printpath/sources/ghostscript.h"
#include "system/file_identity.h"
#include "system/stop_signal.h"
#include "system/whole_io.h"

namespace {

using namespace inkband;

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

// Removes the spooled document however main ends.
struct Spooled {
    std::string path;
    ~Spooled() {
        if (!path.empty()) unlink(path.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "gstoinkband", "Prints PDF or PostScript: Ghostscript renders it, the job prints its raster.", argc, argv,
        arguments);
    if (parsed >= 0) return parsed;
    std::signal(SIGPIPE, SIG_IGN);

    for (const std::string& warning : filter::UnknownOptionValues(arguments.options, std::getenv("PPD"))) {
        filter::Message("WARNING", warning);
    }
    printpath::GhostscriptRequest render;
    printpath::PrintRequest request;
    std::string error;
    const char* ppd = std::getenv("PPD");
    if (!filter::ReadRasterRequest(arguments.options, ppd, render, error) ||
        !filter::ReadJobRequest(arguments.options, ppd, request, error)) {
        return filter::FilterFailed(error);
    }
    const kit::CatalogEntry* entry = printpath::EntryOrError(request.choice, error);
    if (entry == nullptr) return filter::FilterFailed(error);
    // Ghostscript renders colour in every colour model: the job makes grey
    // of it (the grey and black models) and its own black generation (CMYK),
    // so that black and grey land on black ink alone and every path prints
    // a colour alike.
    render.space = printpath::ColourSpace::kSRGB;
    render.bitsPerColour = 8;
    render.order = printpath::ColourOrder::kChunky;

    Spooled spooled;
    if (arguments.file.empty()) {
        spooled.path = Spool(error);
        if (spooled.path.empty()) return filter::FilterFailed(error);
        render.input = spooled.path;
        render.name = "the document on standard input";
    } else {
        render.input = arguments.file;
    }
    const system::FileIdentity document = system::IdentityOf(render.input);
    if (document.exists && document.size == 0) {
        return filter::FilterFailed(printpath::InputName(render) + " is empty: there is nothing to print");
    }

    system::StopOnSignals({SIGTERM});
    filter::Message("INFO", "Rendering with Ghostscript at " + std::to_string(render.xdpi) + "x" +
                                std::to_string(render.ydpi) + " dpi");
    // Each copy is rendered again; its Ghostscript goes with its source.
    return filter::RunFilterJob(arguments, request, *entry, [&render](int, std::string&) {
        return std::make_unique<printpath::GhostscriptSource>(render);
    });
}
