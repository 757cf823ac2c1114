// From a page's colours to a mode entry's input planes, one line at a time:
// each plane gets a tone line, 0 no ink to 255 full ink, one byte a pixel.
// Which ink a plane carries is the kit's (kit/plane_inks.h): C, M and Y
// get cyan, magenta and yellow, K and k black (beside each other the dark
// and the light black, see SplitBlack), and H no colour of the page: it is
// left blank.
//
// The conversion, with all values on 0..255:
//   W, sW     grey g: black ink 255 - g;       K: black ink as it stands;
//   RGB, sRGB c = 255 - r, m = 255 - g, y = 255 - b, then
//   CMY       black generation K = k = min(c, m, y), and the colour inks
//             C = 255 (c - k) / (255 - k) (M and Y the same), so that greys
//             and black print with black ink alone, a primary on its own
//             ink(s), and a dark colour keeps its darkness: each plane is
//             halftoned on its own, so black and colour dots fall on each
//             other by chance, and paper that black leaves uncovered,
//             (255 - K) / 255 of it, must take the colour's whole
//             darkness: (1 - C)(1 - K) = 1 - c, in ink fractions;
//   CMYK      as they stand (KCMY the same, in its own order).
// Grey from colour, on every path: an entry with black planes only (no C,
// M or Y), or a job printed in black ink alone, gets the darkness
// 255 - luminance, luminance = (77 r + 150 g + 29 b) / 256 of the page's
// light (for CMYK: r = (255 - c)(255 - k) / 255 and so on).
// Samples of 1, 2 and 4 bits are spread over 0..255; 16-bit samples are
// rounded to 8 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/mode_catalog.h"
#include "kit/plane_inks.h"
#include "printpath/sources/raster_format.h"
#include "printpath/stages/halftone.h"

namespace inkband::printpath {

// Splits black ink b into the dark black D and the light black L (an ink of
// half black's density, kit::kLightBlackDensity): L = 2b up to b = 127, then
// 2(255 - b); D = 2b - 255 from b = 128. D + L / 2 = b throughout; full
// black is D alone.
void SplitBlack(unsigned black, unsigned char& dark, unsigned char& light);

class ColourConverter {
public:
    // `grey`: black ink alone whatever the entry's planes.
    ColourConverter(const PageFormat& format, const kit::CatalogEntry& entry, bool grey = false);

    // Whether plane `plane` stays blank on every line of this page (no ink
    // of the page's colours reaches it); Convert leaves its line alone.
    bool PlaneBlank(int plane) const { return blank_[static_cast<std::size_t>(plane)]; }

    // Converts one raster line (format.bytesPerLine bytes) into a tone line
    // of format.width bytes for each input plane that is not blank.
    void Convert(const unsigned char* line, unsigned char* const* tones);

    // The same for the pixels from the line's first to its last that is not
    // paper, returned (first > last: a line of paper); the tones outside
    // them are left as they are, where paper would give 0 in every plane.
    // Formats without a fast path convert the whole line and return it.
    Span ConvertInk(const unsigned char* line, unsigned char* const* tones);

private:
    enum class Family { kGrey, kLight, kInk3, kInk4 };
    bool Fast() const;
    void Unpack(const unsigned char* line);
    void ConvertWhole(const unsigned char* line, unsigned char* const* tones);
    void ConvertFour(const unsigned char* line, unsigned char* const* tones, Span span);
    void ConvertThree(const unsigned char* line, unsigned char* const* tones, Span span);

    PageFormat format_;
    Family family_;
    bool invert_ = false;      // grey family: luminance (true) or black ink
    int channelOf_[4] = {0, 1, 2, 3};  // C M Y K (or R G B) in the raster's order
    bool mono_ = false;        // black ink alone: the entry has black planes only, or grey was asked
    int planeOf_[kit::kInks];  // per kit::Ink, the plane that takes it, or -1
    std::vector<bool> blank_;
    std::vector<int> inked_;   // the planes a line's conversion writes
    std::vector<std::vector<unsigned char>> channels_;  // 8-bit samples, per colour
    std::vector<unsigned char> black_;                  // before the black split
};

}  // namespace inkband::printpath
