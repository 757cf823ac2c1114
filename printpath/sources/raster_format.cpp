/*
 * Works out how a raster stores its pixels and fills in a PageFormat to match. The colour count
 * follows from the colour space, the bits of a stored pixel from that count, the depth and the
 * order, and the bytes of a line from those bits and the width. Nothing here keeps state between
 * calls.
 */
#include "printpath/sources/raster_format.h"

namespace inkband::printpath {

const char* ColourSpaceName(ColourSpace space) {
    switch (space) {
        case ColourSpace::kW: return "W";
        case ColourSpace::kSW: return "sW";
        case ColourSpace::kK: return "K";
        case ColourSpace::kRGB: return "RGB";
        case ColourSpace::kSRGB: return "sRGB";
        case ColourSpace::kCMY: return "CMY";
        case ColourSpace::kCMYK: return "CMYK";
        case ColourSpace::kKCMY: return "KCMY";
    }
    return "?";
}

int ColoursOf(ColourSpace space) {
    switch (space) {
        case ColourSpace::kW:
        case ColourSpace::kSW:
        case ColourSpace::kK: return 1;
        case ColourSpace::kRGB:
        case ColourSpace::kSRGB:
        case ColourSpace::kCMY: return 3;
        case ColourSpace::kCMYK:
        case ColourSpace::kKCMY: return 4;
    }
    return 1;
}

int StoredBitsPerPixel(int colours, int bits, ColourOrder order) {
    if (order == ColourOrder::kBanded) return bits;
    // RGB at 2 bits takes 4 x 2 = 8 bits a pixel, at 8 bits 3 x 8 = 24.
    return (colours == 3 && bits < 8 ? 4 : colours) * bits;
}

uint64_t StoredBytesPerLine(int colours, int bits, ColourOrder order, uint64_t width) {
    const auto bitsPerPixel = static_cast<uint64_t>(StoredBitsPerPixel(colours, bits, order));
    // Each band is rounded up to whole bytes by itself: 10 pixels of 4 colours at 1 bit take 4 x 2
    // = 8 bytes banded, but 5 bytes chunky.
    if (order == ColourOrder::kBanded) return static_cast<uint64_t>(colours) * ((width * bitsPerPixel + 7) / 8);
    return (width * bitsPerPixel + 7) / 8;
}

PageFormat RasterFormat(ColourSpace space, int bits, ColourOrder order, uint32_t width, uint32_t height, uint32_t xdpi,
                        uint32_t ydpi) {
    // Sheet size and margins keep their defaults of 0, which makes the raster the whole sheet.
    PageFormat format;
    format.width = width;
    format.height = height;
    format.xdpi = xdpi;
    format.ydpi = ydpi;
    format.space = space;
    format.bitsPerColour = bits;
    format.order = order;
    format.colours = ColoursOf(space);
    format.bitsPerPixel = StoredBitsPerPixel(format.colours, bits, order);
    format.bytesPerLine = static_cast<uint32_t>(StoredBytesPerLine(format.colours, bits, order, width));
    return format;
}

PageFormat ChunkyFormat(ColourSpace space, int bits, uint32_t width, uint32_t height, uint32_t xdpi, uint32_t ydpi) {
    return RasterFormat(space, bits, ColourOrder::kChunky, width, height, xdpi, ydpi);
}

}  // namespace inkband::printpath
