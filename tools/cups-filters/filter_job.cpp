/*
 * Drives one print job from StartJob to EndJob and reports it to CUPS. For each copy RunFilterJob
 * asks the caller for a fresh source and pushes its pages through the same job, whose events write
 * the page messages. Failures along the way end the loop, and the result of EndJob then decides
 * the last message and the exit status. FilterFailed is the common way out for errors, also for
 * the filters before a job exists.
 */
#include "cups-filters/filter_job.h"

#include <unistd.h>

#include <cstdio>

#include "kit/page_index.h"
#include "printpath/job/source_pages.h"
#include "printpath/job/stream_sink.h"
#include "system/stop_signal.h"

namespace inkband::filter {

int FilterFailed(const std::string& why) {
    // One line: CUPS shows a job's last ERROR: line as its reason.
    std::string line;
    std::size_t start = 0;
    while (start <= why.size()) {
        std::size_t end = why.find('\n', start);
        if (end == std::string::npos) end = why.size();
        std::string part = why.substr(start, end - start);
        // In a blank part both searches give npos: the first erase then empties it, and npos + 1
        // wraps to 0 in the second. So "a\n\n  b\r" comes out as "a b".
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t\r") + 1);
        if (!part.empty()) line += (line.empty() ? "" : " ") + part;
        start = end + 1;
    }
    Message("ERROR", line);
    return 1;
}

int RunFilterJob(const FilterArguments& arguments, const printpath::PrintRequest& request, const kit::CatalogEntry& entry,
                 const CopySource& copies) {
    printpath::DescriptorSink sink(STDOUT_FILENO, "standard output");
    printpath::PrintJob job;
    job.stop = &system::stopSignal;
    job.events.pageStarted = [](const printpath::PageInfo& page) {
        Message("INFO", "Printing page " + std::to_string(page.number) + ": " + std::to_string(page.width) + " x " +
                            std::to_string(page.height) + " pixels at " + std::to_string(page.dpi) + " dpi, mode entry " +
                            page.entry);
    };
    job.events.pageDone = [](const printpath::PageInfo& page) {
        if (page.marksCut) Message("WARNING", printpath::MarksCutText({page.number}, "print-scaling=fit"));
        // The count is a fixed 1 because each copy's pages pass through the job as pages of their
        // own.
        std::fprintf(stderr, "PAGE: %d 1\n", page.number);
        std::fflush(stderr);
    };
    if (printpath::StartJob(job, request, entry, sink)) {
        for (int copy = 0; copy < arguments.copies && printpath::Running(job); ++copy) {
            // Page ranges count the pages of each copy.
            job.pagesOffered = 0;
            std::string error;
            const std::unique_ptr<printpath::RasterSource> source = copies(copy, error);
            if (source == nullptr) {
                printpath::FailJob(job, error);
                break;
            }
            if (!printpath::PrintSourcePages(job, *source)) break;
        }
    }
    // Reached after a failed StartJob or a broken-off copy too, since the reason is read from the
    // result.
    const printpath::PrintResult& result = printpath::EndJob(job);
    // Tested before ok, so a cancelled job gets an INFO line and no ERROR line, though its status
    // is still 1.
    if (result.stopped) {
        Message("INFO", "Job cancelled after " + std::to_string(result.pages) + " page(s)");
        return 1;
    }
    if (!result.ok) return FilterFailed(result.error);
    std::string error;
    // The index is written only after a complete job. If that fails the filter returns 1, although
    // the pages have already gone to standard output.
    if (!arguments.index.empty() && !kit::WritePageIndex(arguments.index, result.index, error)) return FilterFailed(error);
    Message("INFO", "Printed " + std::to_string(result.pages) + " page(s), " + std::to_string(result.stream.bytes) + " bytes");
    return 0;
}

}  // namespace inkband::filter
