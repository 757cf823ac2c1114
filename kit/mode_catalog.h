// The fourteen mode entries as a driver core sees them: which settings
// select each, the planes the caller hands in (letter, levels, bits per
// pixel, and whether a 3-level plane goes out packed five pixels to a byte),
// and the planes the printer receives, with the level-to-code tables of the
// ten-plane entries. Written out by hand from the printer's documentation,
// not derived from the module's tables: a test holds the two against each
// other, so a wrong digit on either side shows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kit/settings.h"

namespace inkband::kit {

struct InputPlane {
    char letter;           // C M Y K k H
    int16_t levels;        // distinct pixel values 0 .. levels - 1
    int16_t bitsPerPixel;  // 1, 2 or 4, first pixel in the top bits
    bool packed;           // a 3-level plane sent five pixels to a byte (base 3)
};

struct OutputPlane {
    unsigned char letter;   // as in the plane-set command; bit 7 set for the
                            // second five planes of a ten-plane entry
    int16_t inputPlane;     // the input plane it comes from
    int16_t bitsPerPixel;   // as sent (a packed plane's bytes count as 2-bit)
    // Ten-plane entries: input level L becomes codes[L] when L < levelCount,
    // else 0. Other entries send the input as it is (levelCount 0).
    int16_t levelCount;
    unsigned char codes[10];
};

struct CatalogEntry {
    char letter;  // 'A'..'N'
    ModeChoice choice;
    int16_t linesPerBand;
    bool tenPlanes;
    int16_t inputPlaneCount;
    InputPlane inputs[5];
    int16_t outputPlaneCount;
    OutputPlane outputs[10];
};

std::span<const CatalogEntry> ModeCatalog();

// The entry of `letter`, or null.
const CatalogEntry* FindCatalogEntry(char letter);

// The entry that a choice of the six selecting fields names, or null when it
// names none (an empty place, or a value outside those listed).
const CatalogEntry* EntryForChoice(const ModeChoice& choice);

// Whether `entry` has an input plane of `letter`.
bool HasPlane(const CatalogEntry& entry, char letter);

// Whether `entry` has no C, M or Y plane: it prints with black ink only.
bool BlackOnly(const CatalogEntry& entry);

// An output plane's letter as people read it: with bit 7 set (a ten-plane
// entry's second five planes), the letter and a prime, "C'".
std::string PlaneName(unsigned char letter);

// The code that output plane `plane` of `entry` sends for input level
// `level`: the level itself outside the ten-plane entries.
unsigned OutputCode(const CatalogEntry& entry, int plane, unsigned level);

}  // namespace inkband::kit
