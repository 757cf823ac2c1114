/*
 * Turns plane bytes back into pixel codes through tables built once per mode entry. The
 * constructor expands all 256 byte values for each output plane and, for ten-plane entries, all
 * pairs of 4-bit codes into levels. Codes then copies table rows for a line, and SplitLevel looks
 * up the pair that two calls of Codes give for a pixel.
 */
#include "inspection/plane_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace inkband::inspect {

namespace {

constexpr int kTernaryDigits = 5;
constexpr int kDigitWeights[kTernaryDigits] = {81, 27, 9, 3, 1};

}  // namespace

PlanePixels::PlanePixels(const kit::CatalogEntry& entry) : entry_(&entry) {
    for (int j = 0; j < entry.outputPlaneCount; ++j) {
        ByteCodes& table = byteCodes_[static_cast<std::size_t>(j)];
        const bool packed = entry.inputs[InputPlane(j)].packed;
        const int bits = entry.outputs[j].bitsPerPixel;
        for (unsigned value = 0; value < 256; ++value) {
            auto& codes = table[value];
            if (packed) {
                // Base 3, the first pixel the most significant digit; the
                // first digit of a byte above 242 (no five 3-level pixels) is 3.
                for (int k = 0; k < kTernaryDigits; ++k) {
                    // Byte 86 is 81 + 3 + 2 and gives the digits 1, 0, 0, 1, 2.
                    const unsigned digit = value / static_cast<unsigned>(kDigitWeights[k]);
                    codes[static_cast<std::size_t>(k)] = static_cast<uint8_t>(k == 0 ? digit : digit % 3);
                }
            } else {
                const unsigned mask = (1u << bits) - 1;
                for (int k = 0; k < 8 / bits; ++k) {
                    // The first pixel sits in the highest bits: at 2 bits, byte 0xB4 gives 2, 3,
                    // 1, 0.
                    codes[static_cast<std::size_t>(k)] = static_cast<uint8_t>((value >> (8 - bits * (k + 1))) & mask);
                }
            }
        }
    }
    if (!entry.tenPlanes) return;
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        const kit::OutputPlane& first = entry.outputs[i];
        const kit::OutputPlane& second = entry.outputs[i + entry.inputPlaneCount];
        const int levels = std::min(first.levelCount, second.levelCount);
        for (int a = 0; a < 16; ++a) {
            for (int b = 0; b < 16; ++b) {
                int best = 0;
                int bestDistance = 1 << 30;
                // The strict comparison below keeps the lower level when two are equally near.
                for (int level = 0; level < levels; ++level) {
                    const int distance = std::abs(first.codes[level] - a) + std::abs(second.codes[level] - b);
                    if (distance < bestDistance) {
                        best = level;
                        bestDistance = distance;
                    }
                }
                inverse_[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
                    static_cast<uint8_t>(best);
            }
        }
    }
}

int PlanePixels::OutputPlane(unsigned char letter) const {
    for (int j = 0; j < entry_->outputPlaneCount; ++j) {
        if (entry_->outputs[j].letter == letter) return j;
    }
    return -1;
}

int PlanePixels::PixelsPerByte(int plane) const {
    if (entry_->inputs[InputPlane(plane)].packed) return kTernaryDigits;
    return 8 / entry_->outputs[plane].bitsPerPixel;
}

int64_t PlanePixels::PixelExtent(int plane, const unsigned char* bytes, std::size_t length) const {
    while (length > 0 && bytes[length - 1] == 0) --length;
    if (length == 0) return 0;
    const int perByte = PixelsPerByte(plane);
    // This byte is not zero, so one of its codes is not either, and the search below stops inside
    // the byte. For packed bytes 5, 27, 0 the last ink is in 27, digits 0, 1, 0, 0, 0, so the
    // extent is 5 + 1 + 1 = 7.
    const auto& codes = byteCodes_[static_cast<std::size_t>(plane)][bytes[length - 1]];
    int last = perByte - 1;
    while (codes[static_cast<std::size_t>(last)] == 0) --last;
    return static_cast<int64_t>(length - 1) * perByte + last + 1;
}

void PlanePixels::Codes(int plane, const unsigned char* bytes, std::size_t length, uint8_t* codes,
                        std::size_t count) const {
    const auto perByte = static_cast<std::size_t>(PixelsPerByte(plane));
    const ByteCodes& table = byteCodes_[static_cast<std::size_t>(plane)];
    // Whole bytes are limited by the room in codes as well as by the line. For 12 packed pixels
    // from 4 bytes, two bytes are copied whole and the third gives its first 2 pixels, so nothing
    // is written past count.
    const std::size_t whole = std::min(length, count / perByte);
    for (std::size_t n = 0; n < whole; ++n) std::memcpy(codes + n * perByte, table[bytes[n]].data(), perByte);
    std::size_t done = whole * perByte;
    if (whole < length && done < count) {
        const std::size_t part = count - done;
        std::memcpy(codes + done, table[bytes[whole]].data(), part);
        done += part;
    }
    // Short lines end in zeros; with a length of 0 no byte is read and the whole output is
    // cleared.
    std::fill(codes + done, codes + count, uint8_t{0});
}

}  // namespace inkband::inspect
