// The ink each of the driver core's planes stands for, as the tools show it
// in a picture of a page. The module itself knows only plane letters; these
// colours are the tools' convention (the README's "Planes and inks"):
//
//   C cyan, M magenta, Y yellow, K black;
//   k black where the entry has no K plane, and beside a K plane (entry G)
//     a light black, drawn at 40 % of black's strength;
//   H an extra ink, drawn in red so that it stands apart from the others.
//
// The ten-plane entries' second planes (the letters with bit 7 set) carry
// no ink of their own: with the first planes they code the levels of the
// five planes the driver core sent, and pictures show those levels.
#pragma once

#include "kit/mode_catalog.h"

namespace inkband::kit {

struct PlaneInk {
    unsigned char red, green, blue;  // the ink at full strength on white paper (sRGB)
    double strength;                 // how much of that the plane's top level lays down, 0..1
};

// The ink of input plane `plane` of `entry`.
PlaneInk InkOf(const CatalogEntry& entry, int plane);

}  // namespace inkband::kit
