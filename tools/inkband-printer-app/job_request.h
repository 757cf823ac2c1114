// What a job asks of the print path, read from PAPPL's job options and the
// printer's driver attributes:
//   inkband-halftone  the job's value, else its print-quality's halftone
//                     (print_quality.h) when it names one, else the
//                     printer's default;
//   inkband-form-feed the job's value, else the printer's default;
//   print-color-mode  monochrome: black ink alone, greys by luminance;
//   media-col         margins of 0: borderless, on the papers that print so;
//   page-ranges       the pages of each copy that print (documents that the
//                     application renders itself).
// Vendor values come as strings nobody has checked: one outside its list
// refuses the job. And the check of each page against what the printer
// declared: resolution, colour space and depth.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "kit/mode_catalog.h"
#include "printpath/job/print_job.h"
#include "printpath/stages/halftone.h"

namespace inkband::app {

// "diffusion", "dither": the halftones as the printer lists them.
const char* HalftoneName(printpath::Halftone halftone);

// The job's request for the printer's entry; false with `error`, for the
// job's message.
bool ReadJobRequest(pappl_job_t* job, const pappl_pr_options_t& options, const kit::CatalogEntry& entry,
                    bool withPageRanges, printpath::PrintRequest& request, std::string& error);

// Whether page `page` (from 1), as `header` describes it, is one the
// printer declared; false with `error` saying what it declared.
bool PageDeclared(pappl_printer_t* printer, const kit::CatalogEntry& entry, const cups_page_header2_t& header,
                  unsigned page, std::string& error);

}  // namespace inkband::app
