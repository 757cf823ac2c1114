// The printer application's drivers: one per mode entry of the kit's
// catalog, named by its letter ("inkband-entry-k"), described by its inks
// and their levels, the black-only entries as monochrome printers. What
// each offers, from the project's own tables:
//   resolutions  the print qualities' (printpath/job/print_quality.h):
//                draft, normal and best in that order, so that a job that
//                names only its print-quality gets the same resolution as
//                on the command line (draft the first, normal the middle,
//                high the last);
//   media        the papers of printpath/sources/paper_sizes.h whose lines
//                the entry takes at every one of those resolutions;
//   margins      the paper table's printable margins; borderless where the
//                table has papers that print to the edges;
//   raster       8-bit sRGB and sGray (colour printers), 8-bit sGray alone
//                (black-only ones): nothing else reaches the job;
//   vendor       inkband-halftone (diffusion, dither) and inkband-form-feed
//                (true, false), checked against their lists at each job;
//   supplies     the entry's inks, levels unknown.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

#include "kit/mode_catalog.h"
#include "printpath/sources/paper_sizes.h"

namespace inkband::app {

inline constexpr const char* kRawFormat = "application/vnd.inkband";
inline constexpr const char* kHalftoneOption = "inkband-halftone";
inline constexpr const char* kFormFeedOption = "inkband-form-feed";

// The fourteen drivers, in the catalog's order; their strings live as long
// as the program.
std::vector<pappl_pr_driver_t>& Drivers();

// "inkband-entry-k".
std::string DriverName(const kit::CatalogEntry& entry);

// "inkband entry K: cyan, magenta 8 levels; yellow, black 4 levels; extra
// ink 8 levels".
std::string DriverDescription(const kit::CatalogEntry& entry);

// The entry a driver name names, or null.
const kit::CatalogEntry* EntryOfDriver(const char* name);

// The resolutions the entry's printer offers (dpi, the same both ways), in
// the order of draft, normal and best.
std::vector<int> Resolutions(const kit::CatalogEntry& entry);

// The papers it offers: those whose lines it takes at every resolution.
std::vector<const printpath::PaperSize*> Papers(const kit::CatalogEntry& entry);

// The PWG media name of a paper ("na_letter_8.5x11in").
const char* MediaName(const printpath::PaperSize& paper);

// The paper of the table a media size is (hundredths of millimetres), or null.
const printpath::PaperSize* PaperOfMedia(int widthHundredths, int lengthHundredths);

// PAPPL's driver callback: fills the driver data and attributes of
// `driver_name`; false for a name that is none of the drivers.
bool DriverCallback(pappl_system_t* system, const char* driver_name, const char* device_uri, const char* device_id,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void* context);

// PAPPL's printer creation callback: the supplies, the entry's inks with
// unknown levels, and the DNS-SD name set again, so that a printer added
// while the system runs is advertised at once.
void PrinterCreated(pappl_printer_t* printer, void* context);

// The entry of a printer's driver.
const kit::CatalogEntry* EntryOfPrinter(pappl_printer_t* printer);

}  // namespace inkband::app
