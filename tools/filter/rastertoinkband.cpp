// rastertoinkband: the CUPS filter that prints CUPS or PWG raster pages
// through the module: job-id user title copies options [file]. It reads the
// raster with libcups, converts each page to the chosen mode entry's planes
// and levels, drives the module through its exported names (one context for
// the job) and writes the printer stream to standard output chunk by chunk.
// Standard error carries the CUPS messages: INFO: as it goes, PAGE: n 1
// after each page, ERROR: with the reason on a failure. Its exit status is 0
// only for a complete job; on SIGTERM it stops between two module calls, so
// the stream ends on a whole command.
#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "filter/filter_arguments.h"
#include "filter/queue_options.h"
#include "filter/raster_job.h"
#include "kit/page_index.h"
#include "printpath/sources/cups_raster_source.h"

namespace {

using namespace inkband;

// A descriptor that can be read again from its start: `fd` itself when it
// is a regular file, else a temporary copy of all it holds.
int Rereadable(int fd, std::string& error) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lseek(fd, 0, SEEK_CUR) == 0) return fd;
    // A temporary file in CUPS' temporary folder (TMPDIR), gone once closed.
    char name[1024];
    const int copy = cupsTempFd(name, sizeof name);
    if (copy < 0) {
        error = std::string("cannot make a temporary file for the copies: ") + std::strerror(errno);
        return -1;
    }
    unlink(name);
    unsigned char buffer[65536];
    for (;;) {
        if (filter::cancelled != 0) {
            error = "cancelled";
            close(copy);
            return -1;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot read the input: ") + std::strerror(errno);
            close(copy);
            return -1;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = write(copy, buffer + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                error = std::string("cannot spool the input for the copies: ") + std::strerror(errno);
                close(copy);
                return -1;
            }
            done += written;
        }
    }
    lseek(copy, 0, SEEK_SET);
    return copy;
}

int Fail(const std::string& error) {
    filter::Message("ERROR", error);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "rastertoinkband", "Prints CUPS or PWG raster pages as the inkband printer's command stream.", true, argc, argv,
        arguments);
    if (parsed >= 0) return parsed;
    filter::InstallCancelHandler();

    filter::JobRequest request;
    std::string error;
    if (!filter::ReadJobRequest(arguments.options, std::getenv("PPD"), request, error)) return Fail(error);
    if (printpath::EntryOrError(request.choice, error) == nullptr) return Fail(error);

    int fd = STDIN_FILENO;
    std::string name = "standard input";
    if (!arguments.file.empty()) {
        name = arguments.file;
        fd = open(arguments.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Fail("cannot read " + arguments.file + ": " + std::strerror(errno));
    }
    if (arguments.copies > 1 && (fd = Rereadable(fd, error)) < 0) return Fail(error);

    printpath::PlaneDumpWriter dump;
    if (!arguments.dumpPlanes.empty() && !dump.Open(arguments.dumpPlanes, error)) return Fail(error);

    // Each copy reads the input again from its start.
    filter::RasterJob job;
    job.raster = [fd, name](int copy, std::string& failure) -> std::unique_ptr<printpath::RasterSource> {
        if (copy > 0 && lseek(fd, 0, SEEK_SET) != 0) {
            failure = "cannot read " + name + " again: " + std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<printpath::CupsRasterSource>(fd, name);
    };
    job.copies = arguments.copies;
    job.request = request;
    job.stop = &filter::cancelled;
    job.dump = arguments.dumpPlanes.empty() ? nullptr : &dump;
    printpath::DescriptorSink sink(STDOUT_FILENO, "standard output");
    printpath::PrintEvents events;
    events.pageStarted = [](const printpath::PageInfo& page) {
        filter::Message("INFO", "Printing page " + std::to_string(page.number) + ": " + std::to_string(page.width) + " x " +
                                    std::to_string(page.height) + " pixels at " + std::to_string(page.dpi) +
                                    " dpi, mode entry " + page.entry);
    };
    events.pageDone = [](const printpath::PageInfo& page) {
        std::fprintf(stderr, "PAGE: %d 1\n", page.number);
        std::fflush(stderr);
    };

    const printpath::PrintResult result = filter::PrintRasterJob(job, sink, events);
    if (!dump.Close(error)) return Fail(error);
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
