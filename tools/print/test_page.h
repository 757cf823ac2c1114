// The built-in test page: gradients, fine lines and text-like marks, as
// continuous tone (0 none, 1 full ink) per plane letter.
#pragma once

namespace inkband::print {

struct PageGeometry {
    int width;   // pixels
    int height;  // lines
    int dpi;
};

// Ink of plane `letter` ('C', 'M', 'Y', 'K', 'k', 'H') at pixel x of line
// y, in the page's own coordinates. `hasBlack` tells whether the layout has
// a K plane; without one, text and lines go to the k plane.
double Ink(char letter, bool hasBlack, int x, int y, const PageGeometry& page);

// Ordered-dither threshold in [0, 1) for a pixel.
double DitherThreshold(int x, int y);

}  // namespace inkband::print
