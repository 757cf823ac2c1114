/*
 * Wraps another raster source and turns its RGB and sRGB pages grey as they are read. NextPage()
 * decides for each page whether to convert, and ReadLine() relies on that choice and on the buffer
 * sized there.
 */
#include "printpath/sources/grey_pages.h"

#include <utility>

namespace inkband::printpath {

GreyPagesSource::GreyPagesSource(std::unique_ptr<RasterSource> pages) : pages_(std::move(pages)) {}

SourceStatus GreyPagesSource::NextPage(PageFormat& format) {
    const SourceStatus status = pages_->NextPage(format_);
    if (status == SourceStatus::kError) return Fail(pages_->error());
    if (status == SourceStatus::kEnd) return status;
    convert_ = format_.space == ColourSpace::kSRGB || format_.space == ColourSpace::kRGB;
    if (convert_) {
        if (format_.bitsPerColour != 8 || format_.order != ColourOrder::kChunky) {
            return Fail("only 8-bit chunky pages can be made grey");
        }
        PageFormat grey = ChunkyFormat(ColourSpace::kSW, 8, format_.width, format_.height, format_.xdpi, format_.ydpi);
        grey.sheetWidth = format_.sheetWidth;
        grey.sheetHeight = format_.sheetHeight;
        grey.left = format_.left;
        grey.top = format_.top;
        colour_.resize(format_.bytesPerLine);
        // Replaced only after colour_ is sized, which needs the colour page's bytesPerLine.
        format_ = grey;
    }
    format = format_;
    return status;
}

bool GreyPagesSource::ReadLine(unsigned char* line) {
    if (!convert_) return pages_->ReadLine(line) || FailLine(pages_->error());
    if (!pages_->ReadLine(colour_.data())) return FailLine(pages_->error());
    for (uint32_t x = 0; x < format_.width; ++x) {
        const unsigned char* pixel = colour_.data() + std::size_t{x} * 3;
        // The weights add up to 256 and the 128 rounds to nearest, so white stays 255 and pure red
        // gives (77 * 255 + 128) >> 8 = 77.
        line[x] = static_cast<unsigned char>((77u * pixel[0] + 150u * pixel[1] + 29u * pixel[2] + 128u) >> 8);
    }
    return true;
}

}  // namespace inkband::printpath
