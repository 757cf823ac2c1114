// What a print queue's job asks for: the CUPS options string of a filter's
// command line over the defaults of the queue's PPD (the PPD environment
// variable), read with libcups.
//
// Options of the inkband PPD (and the same on a command line):
//   InkbandEntry=A..N          the mode entry
//   InkbandFormFeed=True|False a form-feed job
//   InkbandHalftone=Diffusion|Dither
//   InkbandGroup, InkbandOptionA, InkbandGrade, InkbandOptionB,
//   InkbandOptionC, InkbandOptionD=N
//                              the settings' raw fields, each replacing the
//                              field of the entry chosen otherwise
//   page-ranges=1-3,7          the pages of each copy that print
//   print-quality=3|4|5        draft, normal, high: the quality's entry,
//                              resolution and halftone
//                              (printpath/job/print_quality.h), each
//                              replaced by InkbandEntry, Resolution or
//                              InkbandHalftone the job names
//   ColorModel=Gray|Black      black ink alone, greys by luminance
//   PageSize=4x6.Borderless    a photo paper printed to its edges
// Without a PPD and without options: entry B, a four-colour mode; a
// standard job; error diffusion.
#pragma once

#include <string>
#include <vector>

#include "printpath/job/print_job.h"
#include "printpath/sources/ghostscript.h"

namespace inkband::filter {

inline constexpr char kDefaultEntry = 'B';

// Reads the options (and the PPD's defaults when `ppdPath` is not null);
// false with `error` naming the option and its value.
bool ReadJobRequest(const std::string& options, const char* ppdPath, printpath::PrintRequest& request,
                    std::string& error);

// The options whose values the queue does not know: "option PageSize=Foo is
// not one of the queue's (Letter, A4, ...); its default Letter is used", one
// text each, for the filters' WARNING: lines. With the PPD every option of
// it is checked; without one the paper's name.
std::vector<std::string> UnknownOptionValues(const std::string& options, const char* ppdPath);

// What the raster for the queue is to be (resolution, colour model, paper)
// from the PPD and the options; without a PPD, 360 dpi 8-bit sRGB on the
// paper that a PageSize or media option names, else each page's own size.
bool ReadRasterRequest(const std::string& options, const char* ppdPath, printpath::GhostscriptRequest& request,
                       std::string& error);

}  // namespace inkband::filter
