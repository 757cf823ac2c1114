// Loops that push pages into a print job for a program that owns the loop:
// every page of a raster source, or pages of the built-in test page. A host
// that gets lines in callbacks pushes them itself (print_job.h).
#pragma once

#include "printpath/job/print_job.h"
#include "printpath/sources/builtin_page.h"
#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

// Every page of `source`, line by line, until the source ends (true) or the
// source or the job fails (false: the job's result says why). A page's line
// buffer is made only once the job has taken the page, so a page refused
// for its size never asks for one.
bool PrintSourcePages(PrintJob& job, RasterSource& source);

// `pages` built-in pages of `page`'s size for the job's entry.
bool PrintBuiltInPages(PrintJob& job, const PageGeometry& page, int pages);

}  // namespace inkband::printpath
