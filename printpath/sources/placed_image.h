// An image laid on a page of paper: turned a quarter counter-clockwise when
// it is landscape on portrait paper or portrait on landscape paper (unless
// told not to, or told how far to turn it), scaled to fit the page's
// printable area and centred in it (keeping its proportions; or to fill
// it, cropped), or at its actual size (its own resolution, or
// kDefaultImageDpi when it states none) centred on the sheet; white around
// it, and resampled to the printer's resolution line by line from two rows
// of the image at a time. A turned image is held in
// memory whole (up to kMaxTurnedImageBytes; a larger one is laid as it is).
#pragma once

#include <memory>
#include <vector>

#include "printpath/sources/paper_sizes.h"
#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

inline constexpr uint32_t kDefaultImageDpi = 96;
inline constexpr uint64_t kMaxTurnedImageBytes = uint64_t{1} << 30;

struct Placement {
    uint32_t pageWidth = 0;   // pixels at dpi
    uint32_t pageHeight = 0;  // lines at dpi
    uint32_t dpi = 0;
    bool fit = true;          // false: actual size
    bool turn = true;         // false: never turned to the paper's orientation
    PrintableBox area{};      // the printable area; empty: the whole page
    bool fill = false;        // with fit: cover the printable area, cropping what reaches past it
    bool keepSmaller = false; // with fit: an image that fits the printable area at its actual size keeps it
    // 0 to 3: turned so many quarters counter-clockwise, whatever its shape
    // (`turn` aside); -1: as `turn` says.
    int quarterTurns = -1;
};

class PlacedImageSource : public RasterSource {
public:
    // `image` gives 8-bit chunky pages (PngSource); each becomes one page.
    PlacedImageSource(std::unique_ptr<RasterSource> image, Placement placement);

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

private:
    bool Advance(uint32_t row);  // reads the image up to row `row` + 1
    bool Turn(int quarters);     // reads the image whole, turned `quarters` counter-clockwise

    std::unique_ptr<RasterSource> image_;
    Placement placement_;
    PageFormat imageFormat_;
    PageFormat format_;
    int channels_ = 0;
    uint32_t line_ = 0;
    // The image's place on the page, in page pixels (may reach outside it).
    int64_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    // For each page column inside the image: the image column and the
    // weight of the next one (0 to 65536).
    std::vector<uint32_t> columns_;
    std::vector<uint32_t> columnWeights_;
    std::vector<unsigned char> upper_, lower_;  // image rows `read_ - 2` and `read_ - 1`
    uint32_t read_ = 0;                         // image rows read
    std::vector<unsigned char> turned_;         // the turned image, row after row; empty: not turned
};

}  // namespace inkband::printpath
