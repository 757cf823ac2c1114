// The printer's commands as the decoder reads them: its own copy of the wire
// format, kept apart from the module's writers on purpose, so that the two
// check each other. Every command but the form feed byte is ESC ( and a
// letter, then a 16-bit little-endian parameter length and the parameters:
//
//   job header   1B 28 49 01 00 01  1B 28 4A 01 00 nn   (nn lines a band)
//   plane set    1B 28 4C len lo len hi  letters
//   raster skip  1B 28 65 02 00 hi lo                   (bands, high byte first)
//   band         1B 28 46 len lo len hi  line records
//   form feed    0C
#pragma once

#include <cstddef>

namespace inkband::decoder {

inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kOpen = 0x28;  // '('
inline constexpr unsigned char kFormFeed = 0x0C;
inline constexpr std::size_t kFrameBytes = 5;       // ESC ( letter, 16-bit little-endian length
inline constexpr std::size_t kJobHeaderBytes = 12;  // ESC ( I 01 00 01, ESC ( J 01 00 nn

// The letters after ESC (.
inline constexpr unsigned char kJobStart = 'I';
inline constexpr unsigned char kBandHeight = 'J';
inline constexpr unsigned char kPlaneSet = 'L';
inline constexpr unsigned char kRasterSkip = 'e';
inline constexpr unsigned char kBand = 'F';

// Where a raster skip's band count lies: two bytes, the high one first.
inline constexpr std::size_t kRasterSkipCountOffset = kFrameBytes;

// Whether `bytes` begin with a whole job header, as every stream does.
inline bool BeginsWithJobHeader(const unsigned char* bytes, std::size_t length) {
    const unsigned char header[kJobHeaderBytes - 1] = {kEsc, kOpen, kJobStart, 0x01, 0x00, 0x01,
                                                       kEsc, kOpen, kBandHeight, 0x01, 0x00};
    if (length < kJobHeaderBytes) return false;
    for (std::size_t i = 0; i + 1 < kJobHeaderBytes; ++i) {
        if (bytes[i] != header[i]) return false;
    }
    return bytes[kJobHeaderBytes - 1] == 8 || bytes[kJobHeaderBytes - 1] == 16;
}

}  // namespace inkband::decoder
