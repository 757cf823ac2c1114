// The ink each of the driver core's planes carries. The module itself knows
// only plane letters; which ink a letter stands for is this table's, and the
// colour stage, the pictures and the tests all read it here:
//
//   C cyan, M magenta, Y yellow, K black;
//   k black where the entry has no K plane; beside a K plane (entry G) the
//     light black, an ink of half black's density, which carries the lighter
//     greys while K, then the dark black, carries the rest;
//   H an extra ink that no colour of a page reaches; pictures draw it red,
//     so that it stands apart from the others.
//
// The ten-plane entries' second planes (the letters with bit 7 set) carry
// no ink of their own: with the first planes they code the levels of the
// five planes the driver core sent.
#pragma once

#include "kit/mode_catalog.h"

namespace inkband::kit {

enum class Ink { kCyan, kMagenta, kYellow, kBlack, kDarkBlack, kLightBlack, kExtra };
inline constexpr int kInks = 7;

// How much of black the light black lays down at its top level.
inline constexpr double kLightBlackDensity = 0.5;

// The ink of input plane `plane` of `entry`.
Ink InkOf(const CatalogEntry& entry, int plane);

// An ink as a picture shows it: its colour at full strength on white paper
// (sRGB), and how much of that its plane's top level lays down, 0..1.
struct InkColour {
    unsigned char red, green, blue;
    double strength;
};
InkColour ColourOf(Ink ink);

}  // namespace inkband::kit
