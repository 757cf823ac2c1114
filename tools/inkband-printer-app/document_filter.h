// PDF and PostScript on the printer: PAPPL's MIME filter for both renders
// the job's document with the print path's Ghostscript source (safe mode,
// arguments as a vector, 8-bit sRGB at the job's resolution on the job's
// paper, fit into its printable area unless print-scaling is none) and
// prints its pages through the same print job as the raster callbacks, to
// the printer's device. The filter makes the copies itself, each rendered
// again, with the job's page ranges counted over each copy; a cancel stops
// the job before its next module call, and Ghostscript with it (by its
// process id).
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// The document formats the filter takes.
inline constexpr const char* kPdfFormat = "application/pdf";
inline constexpr const char* kPostScriptFormat = "application/postscript";

bool FilterDocument(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace inkband::app
