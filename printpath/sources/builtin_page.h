// The built-in test page: gradients, fine lines and text-like marks, as
// continuous tone (0 none, 1 full ink) per plane letter. It needs no input
// file, and reaches every plane of every entry, H and k included.
#pragma once

#include "kit/mode_catalog.h"

namespace inkband::printpath {

struct PageGeometry {
    int width;   // pixels
    int height;  // lines
    int dpi;
};

// Ink of plane `letter` ('C', 'M', 'Y', 'K', 'k', 'H') at pixel x of line
// y, in the page's own coordinates. `hasBlack` tells whether the layout has
// a K plane; without one, text and lines go to the k plane.
double Ink(char letter, bool hasBlack, int x, int y, const PageGeometry& page);

// Line `y` of the page as tones for each input plane of `entry`: 0 no ink
// to 255 full ink, page.width bytes each.
void BuiltInTones(const kit::CatalogEntry& entry, const PageGeometry& page, int y, unsigned char* const* tones);

}  // namespace inkband::printpath
