// The raster a page arrives in: its size, resolution, colour space, depth
// and colour order, as a CUPS or PWG raster header gives them and as the
// other sources (PNG, the built-in page) produce them.
#pragma once

#include <cstdint>
#include <string>

namespace inkband::printpath {

// The colour spaces the print path takes. W and sW are luminance (0 black,
// full white); K is black ink (0 none); RGB and sRGB light; CMY, CMYK and
// KCMY ink (0 none).
enum class ColourSpace { kW, kSW, kK, kRGB, kSRGB, kCMY, kCMYK, kKCMY };

// Chunky: each pixel's colours together. Banded: each line holds one band
// per colour, one after the other.
enum class ColourOrder { kChunky, kBanded };

struct PageFormat {
    uint32_t width = 0;    // pixels per line
    uint32_t height = 0;   // lines
    uint32_t xdpi = 0;     // 0 when the source has no resolution
    uint32_t ydpi = 0;
    ColourSpace space = ColourSpace::kRGB;
    int bitsPerColour = 8;       // 1, 2, 4, 8 or 16 (16-bit samples in host order)
    ColourOrder order = ColourOrder::kChunky;
    int colours = 3;             // colours per pixel: 1, 3 or 4
    int bitsPerPixel = 24;       // chunky: bits per stored pixel, which pads
                                 // three colours under 8 bits to four
    uint32_t bytesPerLine = 0;   // bytes of one whole line, all bands
    // Where the raster lies on the sheet of paper, in pixels: a raster of
    // the printable area only (a raster header with margins) has blank
    // paper around it. 0 for the sheet's size: the raster is the sheet.
    uint32_t sheetWidth = 0;
    uint32_t sheetHeight = 0;
    uint32_t left = 0;  // blank pixels before each line
    uint32_t top = 0;   // blank lines before the first
};

// The sheet's size in pixels: the raster's own where it is the sheet.
inline uint32_t SheetWidth(const PageFormat& format) { return format.sheetWidth != 0 ? format.sheetWidth : format.width; }
inline uint32_t SheetHeight(const PageFormat& format) { return format.sheetHeight != 0 ? format.sheetHeight : format.height; }

// "sRGB", "CMYK" and so on.
const char* ColourSpaceName(ColourSpace space);

// Colours per pixel of `space`: 1, 3 or 4.
int ColoursOf(ColourSpace space);

// How a raster stores a line of `colours` at `bits` per colour: the bits of
// one stored pixel (chunky pixels hold their colours together, three colours
// under 8 bits padded to four; a banded line holds one colour at a time), and
// the bytes of a whole line of `width` pixels, all bands (64-bit: a raster
// header may claim any width).
int StoredBitsPerPixel(int colours, int bits, ColourOrder order);
uint64_t StoredBytesPerLine(int colours, int bits, ColourOrder order, uint64_t width);

// A format of `space` at `bits` per colour in `order` for `width` pixels:
// bitsPerPixel and bytesPerLine as a raster stores them.
PageFormat RasterFormat(ColourSpace space, int bits, ColourOrder order, uint32_t width, uint32_t height, uint32_t xdpi,
                        uint32_t ydpi);

// The same in chunky order, the order of every source but a raster file's.
PageFormat ChunkyFormat(ColourSpace space, int bits, uint32_t width, uint32_t height, uint32_t xdpi, uint32_t ydpi);

}  // namespace inkband::printpath
