// rastertoinkband's page handling: the raster's pages, once for each copy,
// converted for the mode entry the job request chooses and printed through
// the module to a sink. The filter runs it on its input; the raster input
// fuzz target runs the same on bytes in memory.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "filter/queue_options.h"
#include "printpath/job/plane_dump.h"
#include "printpath/job/print_job.h"
#include "printpath/sources/raster_source.h"
#include "printpath/job/stream_sink.h"

namespace inkband::filter {

// The raster from its start, for copy `copy` (0 first): each copy reads it
// again. Null with `error` when it cannot be had again.
using RasterOpener = std::function<std::unique_ptr<printpath::RasterSource>(int copy, std::string& error)>;

struct RasterJob {
    RasterOpener raster;
    int copies = 1;
    JobRequest request;
    // Non-zero stops the job between two module calls (a signal handler
    // sets it).
    const volatile std::sig_atomic_t* stop = nullptr;
    printpath::PlaneDumpWriter* dump = nullptr;  // the planes handed over, for tests
};

// Prints the job; nothing reaches the sink when the request selects no mode
// or the first page cannot be had or printed.
printpath::PrintResult PrintRasterJob(const RasterJob& job, printpath::StreamSink& sink,
                                      const printpath::PrintEvents& events = {});

}  // namespace inkband::filter
