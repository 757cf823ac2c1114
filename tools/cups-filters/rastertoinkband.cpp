// rastertoinkband: the CUPS filter that prints CUPS or PWG raster pages
// through the module: job-id user title copies options [file]. It reads the
// raster with libcups, converts each page to the chosen mode entry's planes
// and levels, drives the module through its exported names (one context for
// the job) and writes the printer stream to standard output chunk by chunk.
// Standard error carries the CUPS messages: INFO: as it goes, PAGE: n 1
// after each page, ERROR: with the reason on a failure. Its exit status is 0
// only for a complete job; on SIGTERM it stops between two module calls, so
// the stream ends on a whole command.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cups-filters/filter_arguments.h"
#include "cups-filters/filter_job.h"
#include "cups-filters/queue_options.h"
#include "printpath/sources/cups_raster_source.h"
#include "system/stop_signal.h"
#include "system/whole_io.h"

namespace {

using namespace inkband;

// A descriptor that can be read again from its start: `fd` itself when it
// is a regular file, else a temporary copy of all it holds.
int Rereadable(int fd, std::string& error) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lseek(fd, 0, SEEK_CUR) == 0) return fd;
    // A temporary file, gone once closed.
    std::string path;
    const int copy = system::MakeTemporaryFile("rastertoinkband", path);
    if (copy < 0) {
        error = std::string("cannot make a temporary file for the copies: ") + std::strerror(errno);
        return -1;
    }
    unlink(path.c_str());
    switch (system::CopyAll(fd, copy, &system::stopSignal)) {
        case system::CopyEnd::kDone: lseek(copy, 0, SEEK_SET); return copy;
        case system::CopyEnd::kStopped: error = "cancelled"; break;
        case system::CopyEnd::kReadFailed: error = std::string("cannot read the input: ") + std::strerror(errno); break;
        case system::CopyEnd::kWriteFailed:
            error = std::string("cannot spool the input for the copies: ") + std::strerror(errno);
            break;
    }
    close(copy);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "rastertoinkband", "Prints CUPS or PWG raster pages as the inkband printer's command stream.", argc, argv,
        arguments);
    if (parsed >= 0) return parsed;
    system::StopOnSignals({SIGTERM});

    for (const std::string& warning : filter::UnknownOptionValues(arguments.options, std::getenv("PPD"))) {
        filter::Message("WARNING", warning);
    }
    printpath::PrintRequest request;
    std::string error;
    if (!filter::ReadJobRequest(arguments.options, std::getenv("PPD"), request, error)) return filter::FilterFailed(error);
    const kit::CatalogEntry* entry = printpath::EntryOrError(request.choice, error);
    if (entry == nullptr) return filter::FilterFailed(error);

    int fd = STDIN_FILENO;
    std::string name = "standard input";
    if (!arguments.file.empty()) {
        name = arguments.file;
        fd = open(arguments.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return filter::FilterFailed("cannot read " + arguments.file + ": " + std::strerror(errno));
    }
    if (arguments.copies > 1 && (fd = Rereadable(fd, error)) < 0) return filter::FilterFailed(error);

    // Each copy reads the input again from its start.
    return filter::RunFilterJob(arguments, request, *entry, [fd, name](int copy, std::string& failure) {
        std::unique_ptr<printpath::RasterSource> source;
        if (copy > 0 && lseek(fd, 0, SEEK_SET) != 0) {
            failure = "cannot read " + name + " again: " + std::strerror(errno);
        } else {
            source = std::make_unique<printpath::CupsRasterSource>(fd, name);
        }
        return source;
    });
}
