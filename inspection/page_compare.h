// How far a printed page is from a reference rendering of the same page,
// both held whole as sRGB pictures of one resolution:
//
//   placement   the shift of the print against the reference that matches
//               best: the mean squared difference of their luminance (in
//               light, the sRGB curve undone) over the part they share,
//               searched within +-3 % of the page's width and length (at
//               least 8 pixels) on pictures shrunk by powers of two, the
//               coarsest exhaustively, each finer one within a pixel of
//               the coarser one's best, down to whole pixels;
//   colour      both pictures blurred as the eye blurs a page at reading
//               distance, a Gaussian of one minute of arc at 300 mm
//               (sigma = 300 mm x tan(1') = 0.087 mm, 1.24 pixels at
//               360 dpi) in light, the print placed at its offset; each
//               pixel from sRGB to CIE L*a*b* (D65) and the two set apart
//               by CIEDE2000; the differences' mean and 95th percentile over
//               the reference's whole area, and over its inked part, where
//               either blurred picture lies at least 1 (CIE76) from white
//               paper.
//
// Beyond a picture's edges lies white paper, for the blur and for the
// placed print alike.
#pragma once

#include <cstdint>
#include <string>

#include "inspection/png_file.h"

namespace inkband::inspect {

// The most pixels a picture of the comparison may have (both are held
// whole, with a quarter-size luminance pyramid each).
inline constexpr int64_t kMaxComparePixels = int64_t{1} << 26;

// The viewing the blur stands for.
inline constexpr double kViewingDistanceMm = 300;
inline constexpr double kBlurArcMinutes = 1;
// The search window, a part of the page's width and length, and its least.
inline constexpr double kSearchPart = 0.03;
inline constexpr int64_t kLeastSearch = 8;

struct Lab {
    double L = 0, a = 0, b = 0;
};

// An sRGB colour in light (each channel 0..1, the sRGB curve undone) as CIE
// L*a*b* under D65.
Lab LabOfLinear(double red, double green, double blue);
// CIEDE2000 (kL = kC = kH = 1), as Sharma, Wu and Dalal give it.
double DeltaE2000(const Lab& first, const Lab& second);

// The blur's sigma in pixels at `dpi`.
double BlurSigma(double dpi);

// Why a reference of this size cannot be set against a page of that size
// (both sizes named), or empty when it can: each side may differ by at most
// 1 % (at least 2 pixels), since renderers round a page's size to pixels
// each their own way; beyond that the reference is taken to be of another
// resolution or page. The comparison covers the reference's area.
std::string SizeMismatch(int64_t pageWidth, int64_t pageHeight, int64_t referenceWidth, int64_t referenceHeight);

struct DeltaSummary {
    int64_t pixels = 0;
    double mean = 0;
    double p95 = 0;  // the 95th percentile, to 0.01
    double max = 0;
};

struct Comparison {
    // The print lies offsetX pixels right and offsetY pixels down of the
    // reference (negative: left, up): print(x + offsetX, y + offsetY)
    // matches reference(x, y).
    int64_t offsetX = 0, offsetY = 0;
    int64_t windowX = 0, windowY = 0;  // searched within +-window
    bool atWindowEdge = false;         // the best lies on the window's edge: the shift may be larger
    double sigma = 0;                  // the blur, pixels
    DeltaSummary page;                 // over the reference's whole area
    DeltaSummary inked;                // over its inked part
};

// The offset search alone.
void FindOffset(const RgbPicture& print, const RgbPicture& reference, Comparison& result);

// The whole comparison at `dpi` (above 0); the sizes must pass
// SizeMismatch.
Comparison ComparePictures(const RgbPicture& print, const RgbPicture& reference, double dpi);

}  // namespace inkband::inspect
