/*
 * Turns a raster job into a page sequence and prints it: the mode entry is resolved first, then
 * one source factory per copy feeds the supplier that PrintPages draws from.
 */
#include "filter/raster_job.h"

#include <vector>

#include "printpath/stages/tone_page.h"

namespace inkband::filter {

printpath::PrintResult PrintRasterJob(const RasterJob& job, printpath::StreamSink& sink,
                                      const printpath::PrintEvents& events) {
    printpath::PrintResult refused;
    const kit::CatalogEntry* entry = printpath::EntryOrError(job.request.choice, refused.error);
    if (entry == nullptr) return refused;
    std::vector<printpath::SourceFactory> copies;
    for (int copy = 0; copy < job.copies; ++copy) {
        // `copy` is captured by value because the loop changes it; `job` is held by reference and
        // must outlive the page supplier.
        copies.push_back([&job, copy](std::string& error) { return job.raster(copy, error); });
    }
    const std::unique_ptr<printpath::PageSupplier> pages = printpath::SequencePages(std::move(copies), *entry);
    printpath::PrintOptions options;
    options.choice = job.request.choice;
    options.formFeed = job.request.formFeed;
    options.halftone = job.request.halftone;
    options.stop = job.stop;
    options.dump = job.dump;
    return printpath::PrintPages(*pages, options, sink, events);
}

}  // namespace inkband::filter
