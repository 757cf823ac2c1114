/*
 * Turns a plane request into bytes, taking every random draw from one generator seeded by the
 * request. Level fills pick from tables, built at compile time, of the bytes whose pixels are all
 * in range, so no pixel has to be checked while filling. Run fills repeat one level over whole
 * bytes.
 */
#include "pixel_fill.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

#include "fuzz_input.h"

namespace inkband::fuzz {

namespace {

// A byte of `bits`-bit pixels that all hold `level`.
unsigned char RepeatedLevel(unsigned level, int bits) {
    unsigned value = 0;
    // Level 2 at 2 bits grows as 10, 1010, 101010, 10101010, which is 0xAA. The mask keeps a level
    // too large for the pixel out of its neighbours.
    for (int shift = 0; shift < 8; shift += bits) value = (value << bits) | (level & ((1u << bits) - 1));
    return static_cast<unsigned char>(value);
}

// The bytes whose every `bits`-bit pixel lies below `levels`, in order.
struct LevelBytes {
    unsigned char bytes[256];
    // Only the first `count` bytes are meaningful. With at least one level, byte 0 qualifies, so
    // the count is never 0.
    unsigned count;
};

constexpr LevelBytes MakeLevelBytes(int bits, unsigned levels) {
    LevelBytes table{};
    const unsigned pixelMask = (1u << bits) - 1;
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool inRange = true;
        for (int shift = 0; shift < 8 && inRange; shift += bits) inRange = ((byte >> shift) & pixelMask) < levels;
        if (inRange) table.bytes[table.count++] = static_cast<unsigned char>(byte);
    }
    return table;
}

// For 1, 2 and 4 bits per pixel (depth 0, 1, 2) and 1 to 16 levels.
constexpr unsigned kLevelLimit = 16;
using LevelTables = std::array<std::array<LevelBytes, kLevelLimit>, 3>;
constexpr LevelTables kLevelBytes = [] {
    LevelTables all{};
    for (std::size_t depth = 0; depth < 3; ++depth) {
        for (unsigned levels = 1; levels <= kLevelLimit; ++levels) all[depth][levels - 1] = MakeLevelBytes(1 << depth, levels);
    }
    return all;
}();
static_assert(kLevelBytes[0][0].count == 1 && kLevelBytes[0][1].count == 256, "1 bit: only zero pixels, then any");
static_assert(kLevelBytes[1][2].count == 3 * 3 * 3 * 3 && kLevelBytes[1][2].bytes[1] == 0x01, "2 bits, 3 levels");
static_assert(kLevelBytes[2][15].count == 256 && kLevelBytes[2][4].count == 25, "4 bits: 16 and 5 levels");

const LevelBytes& LevelBytesFor(int bits, unsigned levels) {
    const int depth = bits == 4 ? 2 : bits == 2 ? 1 : 0;
    // Levels outside 1 to 16 are clamped before becoming a zero-based index, so the lookup stays
    // inside the table.
    return kLevelBytes[static_cast<std::size_t>(depth)][(levels < 1 ? 1 : levels > kLevelLimit ? kLevelLimit : levels) - 1];
}

}  // namespace

// Fills the plane's bytes a whole byte at a time.
void FillPixels(unsigned char* bytes, std::size_t size, const PlaneRequest& request, const kit::InputPlane& plane) {
    if (size == 0) return;
    const int bits = plane.bitsPerPixel;
    // A plane without a positive level count is filled as if it had two, which also keeps the
    // modulo in kRuns away from zero.
    const auto levels = static_cast<unsigned>(plane.levels > 0 ? plane.levels : 2);
    std::minstd_rand random = SeededGenerator(request.seed);
    switch (request.fill) {
        case kConstant: std::memset(bytes, request.pattern.empty() ? 0 : request.pattern[0], size); break;
        case kLevels: {
            const LevelBytes& valid = LevelBytesFor(bits, levels);
            // A 31-bit draw scaled to the table, without a division.
            for (std::size_t i = 0; i < size; ++i) bytes[i] = valid.bytes[(uint64_t{static_cast<uint32_t>(random())} * valid.count) >> 31];
            break;
        }
        case kAnyBits:  // three bytes from each 31-bit draw
            for (std::size_t i = 0; i < size; i += 3) {
                const auto word = static_cast<uint32_t>(random());
                // The bound on `i + k` cuts the last group short when the size is no multiple of
                // three.
                for (std::size_t k = 0; k < 3 && i + k < size; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
            }
            break;
        case kInputBytes:
            // The emptiness test comes before the modulo by the pattern's size; an empty pattern
            // leaves the bytes as they were.
            for (std::size_t i = 0; i < size && !request.pattern.empty(); ++i) bytes[i] = request.pattern[i % request.pattern.size()];
            break;
        case kRuns:
            for (std::size_t i = 0; i < size;) {
                const uint32_t draw = static_cast<uint32_t>(random());
                // The low two bits choose the longest run, 300 bytes for about one draw in four
                // and 20 otherwise; the bits from 8 up give the length. A draw of 0x500 gives 1 +
                // 5 % 300 = 6 bytes.
                std::size_t run = 1 + (draw >> 8) % ((draw & 3) == 0 ? 300u : 20u);
                if (run > size - i) run = size - i;
                std::memset(bytes + i, RepeatedLevel((draw >> 20) % levels, bits), run);
                i += run;
            }
            break;
        default: break;
    }
}

}  // namespace inkband::fuzz
