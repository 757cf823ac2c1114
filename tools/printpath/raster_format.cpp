/*
 * Names colour spaces and works out the layout of a chunky raster line, where ChunkyFormat takes
 * its colour count from ColoursOf and derives pixel and line sizes from it.
 */
#include "printpath/raster_format.h"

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
    // Reached only by a value that has no case above.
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

PageFormat ChunkyFormat(ColourSpace space, int bits, uint32_t width, uint32_t height, uint32_t xdpi, uint32_t ydpi) {
    PageFormat format;
    format.width = width;
    format.height = height;
    format.xdpi = xdpi;
    format.ydpi = ydpi;
    format.space = space;
    format.bitsPerColour = bits;
    format.order = ColourOrder::kChunky;
    format.colours = ColoursOf(space);
    // Three colours below 8 bits take a fourth slot, so RGB at 4 bits fills 16 bits a pixel, but
    // 24 at 8 bits.
    const int slots = format.colours == 3 && bits < 8 ? 4 : format.colours;
    format.bitsPerPixel = slots * bits;
    // Rounds up to whole bytes: 5 pixels of 4 bits make 20 bits, so 3 bytes. The product is 64-bit
    // so a large width cannot wrap before the division.
    format.bytesPerLine = static_cast<uint32_t>((static_cast<uint64_t>(width) * static_cast<uint64_t>(format.bitsPerPixel) + 7) / 8);
    return format;
}

}  // namespace inkband::printpath
