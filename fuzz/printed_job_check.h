// The checks of a job printed through the print path, for the targets that
// print (raster input, image input): a completed job's stream against the
// page index it reports, a refused job's stream as far as it went.
#pragma once

#include <vector>

#include "kit/mode_catalog.h"
#include "printpath/job/print_job.h"

namespace inkband::fuzz {

// A completed job: no error, every page printed in the index, the stream
// counted as sent, and the stream passes the stream decoder and the job
// check against the index (every page where the index says, whole, at its
// entry's band height and planes, no ink below its lines or beyond its
// width).
void CheckCompletedJob(const std::vector<unsigned char>& stream, const printpath::PrintResult& result,
                       const kit::CatalogEntry& entry, bool formFeed);

// A refused job: a reason, no stop, and its stream so far breaks no rule of
// the wire format (it may end inside a command).
void CheckRefusedJob(const std::vector<unsigned char>& stream, const printpath::PrintResult& result);

}  // namespace inkband::fuzz
