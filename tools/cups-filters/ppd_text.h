// The print queue's PPD, written from the job kit's data: the page sizes,
// resolutions and colour models it offers, the mode entry, form-feed and
// halftone options, the filters (rastertoinkband for raster, gstoinkband
// for PDF and PostScript, imagetoinkband for images), and constraints that
// keep each mode entry from page sizes and resolutions whose lines its band
// buffers cannot take.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/mode_catalog.h"
#include "printpath/sources/paper_sizes.h"

namespace inkband::filter {

// The resolutions offered, in dots per inch.
std::span<const uint32_t> QueueResolutions();
inline constexpr uint32_t kDefaultResolution = 360;

// A page size the queue offers: a paper, or its borderless form ("4x6.Borderless").
struct QueueSheet {
    std::string name;
    std::string text;
    const printpath::PaperSize* size;
    bool borderless;
};
inline constexpr const char* kBorderlessSuffix = ".Borderless";

// Every paper, then the borderless forms of those that print so.
std::vector<QueueSheet> QueueSheets();
// The sheet of `sheets` named `name` (as the PPD spells it), or null.
const QueueSheet* FindQueueSheet(const std::vector<QueueSheet>& sheets, const std::string& name);

// The pixels across a page `size` at `dpi`, rounded up as a renderer may.
uint32_t PageWidthPixels(const printpath::PaperSize& size, uint32_t dpi);

// Whether `entry` takes the lines of `size` at `dpi`.
bool EntryTakesPage(const kit::CatalogEntry& entry, const printpath::PaperSize& size, uint32_t dpi);

// The PPD file's text.
std::string QueuePpd(const std::string& version);

}  // namespace inkband::filter
