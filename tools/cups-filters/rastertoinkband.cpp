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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cups-filters/filter_arguments.h"
#include "cups-filters/queue_options.h"
#include "kit/page_index.h"
#include "printpath/job/print_job.h"
#include "printpath/job/source_pages.h"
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

int Fail(const std::string& error) {
    filter::Message("ERROR", error);
    return 1;
}

// The raster's pages, once for each copy: each copy reads the input again
// from its start.
void PrintCopies(printpath::PrintJob& job, int fd, const std::string& name, int copies) {
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0 && lseek(fd, 0, SEEK_SET) != 0) {
            printpath::FailJob(job, "cannot read " + name + " again: " + std::strerror(errno));
            return;
        }
        printpath::CupsRasterSource source(fd, name);
        if (!printpath::PrintSourcePages(job, source)) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "rastertoinkband", "Prints CUPS or PWG raster pages as the inkband printer's command stream.", argc, argv,
        arguments);
    if (parsed >= 0) return parsed;
    system::StopOnSignals({SIGTERM});

    printpath::PrintRequest request;
    std::string error;
    if (!filter::ReadJobRequest(arguments.options, std::getenv("PPD"), request, error)) return Fail(error);
    const kit::CatalogEntry* entry = printpath::EntryOrError(request.choice, error);
    if (entry == nullptr) return Fail(error);

    int fd = STDIN_FILENO;
    std::string name = "standard input";
    if (!arguments.file.empty()) {
        name = arguments.file;
        fd = open(arguments.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Fail("cannot read " + arguments.file + ": " + std::strerror(errno));
    }
    if (arguments.copies > 1 && (fd = Rereadable(fd, error)) < 0) return Fail(error);

    printpath::DescriptorSink sink(STDOUT_FILENO, "standard output");
    printpath::PrintJob job;
    job.stop = &system::stopSignal;
    job.events.pageStarted = [](const printpath::PageInfo& page) {
        filter::Message("INFO", "Printing page " + std::to_string(page.number) + ": " + std::to_string(page.width) + " x " +
                                    std::to_string(page.height) + " pixels at " + std::to_string(page.dpi) +
                                    " dpi, mode entry " + page.entry);
    };
    job.events.pageDone = [](const printpath::PageInfo& page) {
        std::fprintf(stderr, "PAGE: %d 1\n", page.number);
        std::fflush(stderr);
    };
    if (printpath::StartJob(job, request, *entry, sink)) PrintCopies(job, fd, name, arguments.copies);
    const printpath::PrintResult& result = printpath::EndJob(job);
    if (result.stopped) {
        filter::Message("INFO", "Job cancelled after " + std::to_string(result.pages) + " page(s)");
        return 1;
    }
    if (!result.ok) return Fail(result.error);
    if (!arguments.index.empty() && !kit::WritePageIndex(arguments.index, result.index, error)) return Fail(error);
    filter::Message("INFO", "Printed " + std::to_string(result.pages) + " page(s), " + std::to_string(result.stream.bytes) +
                                " bytes");
    return 0;
}
