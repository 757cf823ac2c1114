// From the printer's planes back to the pixels the driver core sent, for one
// mode entry: 1-, 2- and 4-bit planes as they are; 3-level planes, which go
// out packed five pixels to a byte (base 3, the first pixel the most
// significant digit), unpacked; and the ten-plane split undone, each pair of
// output planes giving back the level of the input plane they came from.
//
// The ten-plane codes are one-to-one for the levels below each plane's level
// count, so a pair the module sends names exactly one level. Levels at or
// above the count go out as code 0 in both planes and come back as level 0,
// which is what prints. A pair that no level gives (never sent by the
// module) comes back as the level whose pair is nearest, the sum of the two
// code differences, the lower level on a tie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/mode_catalog.h"

namespace inkband::inspect {

class PlanePixels {
public:
    explicit PlanePixels(const kit::CatalogEntry& entry);

    const kit::CatalogEntry& entry() const { return *entry_; }
    // The output plane that sends `letter`, or -1 when the entry has none.
    int OutputPlane(unsigned char letter) const;
    // The input plane output plane `plane` comes from.
    int InputPlane(int plane) const { return entry_->outputs[plane].inputPlane; }
    // Pixels a byte of output plane `plane` holds: 5 packed, else 8 / bits.
    int PixelsPerByte(int plane) const;
    // One past the last non-zero pixel of a line of output plane `plane`
    // (0 for a line of zeros).
    int64_t PixelExtent(int plane, const unsigned char* bytes, std::size_t length) const;
    // The codes of the first `count` pixels of a line of output plane
    // `plane`; pixels beyond its bytes are 0.
    void Codes(int plane, const unsigned char* bytes, std::size_t length, uint8_t* codes, std::size_t count) const;
    // Ten-plane entries: the level of input plane `plane` whose output planes
    // carry the codes `first` (plane) and `second` (plane + 5).
    uint8_t SplitLevel(int plane, unsigned first, unsigned second) const { return inverse_[static_cast<std::size_t>(plane)][first & 15][second & 15]; }

private:
    using ByteCodes = std::array<std::array<uint8_t, 8>, 256>;  // a byte's pixel codes
    const kit::CatalogEntry* entry_;
    std::array<ByteCodes, 10> byteCodes_{};                      // per output plane
    std::array<std::array<std::array<uint8_t, 16>, 16>, 5> inverse_{};
};

}  // namespace inkband::inspect
