// The print job of both CUPS filters: the pages of every copy pushed
// through one job to standard output, with CUPS' messages on standard error
// (INFO: as it goes, PAGE: n 1 after each page, ERROR: with the reason on a
// failure) and the page index when asked for. SIGTERM stops it between two
// module calls, so the stream ends on a whole command.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cups-filters/filter_arguments.h"
#include "kit/mode_catalog.h"
#include "printpath/job/print_job.h"
#include "printpath/sources/raster_source.h"

namespace inkband::filter {

// The raster of copy `copy` (0 first), from its start; null with `error`
// when it cannot be had.
using CopySource = std::function<std::unique_ptr<printpath::RasterSource>(int copy, std::string& error)>;

// Prints the job; its exit status: 0 only for a complete job.
int RunFilterJob(const FilterArguments& arguments, const printpath::PrintRequest& request, const kit::CatalogEntry& entry,
                 const CopySource& copies);

// Writes "ERROR: why" on one line (a reason of several lines joined) and
// gives the exit status of a failed job.
int FilterFailed(const std::string& why);

}  // namespace inkband::filter
