// What a plane layout is: how many planes the caller gives and the printer
// receives, which of them are the K and k planes, their letters in the full
// plane-set command, and, in the ten-plane layout, each output plane's depth.
// A mode entry names its layout by number (0 marks an empty entry).
#pragma once

#include <cstdint>

namespace inkband {

inline constexpr int kLayoutCount = 7;
inline constexpr int16_t kTenPlaneLayout = 6;
inline constexpr int kMaxLayoutPlanes = 10;

struct PlaneLayout {
    int16_t planeCount;       // output planes
    int16_t inputPlaneCount;  // plane lines in the caller's RasterLine
    int16_t bigK;             // output plane sent as K, -1 when none
    int16_t smallK;           // output plane sent as k, -1 when none
    bool tenPlanes;           // five input planes split into ten output planes
    // Letters of the output planes, in plane order: the full plane set.
    unsigned char letters[kMaxLayoutPlanes];
    // Output shift (log2 of pixels per byte) of each output plane in the
    // ten-plane layout; 0 elsewhere, where planes keep the input's depth.
    int16_t outShift[kMaxLayoutPlanes];
};

// Ten planes: C M Y k H, then the same letters with bit 7 set, at
// 4 4 2 2 4 4 4 2 2 4 bits per pixel.
inline constexpr PlaneLayout kPlaneLayouts[kLayoutCount] = {
    {0, 0, -1, -1, false, {}, {}},
    {4, 4, 3, -1, false, {'C', 'M', 'Y', 'K'}, {}},
    {1, 1, 0, -1, false, {'K'}, {}},
    {4, 4, -1, 3, false, {'C', 'M', 'Y', 'k'}, {}},
    {5, 5, 3, 4, false, {'C', 'M', 'Y', 'K', 'k'}, {}},
    {5, 5, -1, 3, false, {'C', 'M', 'Y', 'k', 'H'}, {}},
    {10, 5, -1, 3, true, {'C', 'M', 'Y', 'k', 'H', 0xC3, 0xCD, 0xD9, 0xEB, 0xC8}, {1, 1, 2, 2, 1, 1, 1, 2, 2, 1}},
};

// The layout of `planeLayout`; an unknown number reads as the empty layout.
constexpr const PlaneLayout& LayoutOf(int16_t planeLayout) noexcept {
    return planeLayout >= 0 && planeLayout < kLayoutCount ? kPlaneLayouts[planeLayout] : kPlaneLayouts[0];
}

constexpr bool LayoutsAreConsistent() noexcept {
    for (const PlaneLayout& layout : kPlaneLayouts) {
        if (layout.planeCount > kMaxLayoutPlanes || layout.inputPlaneCount > layout.planeCount) return false;
        if (layout.tenPlanes != (layout.inputPlaneCount > 0 && layout.planeCount == 2 * layout.inputPlaneCount)) {
            return false;
        }
        // Elsewhere input plane i is output plane i.
        if (!layout.tenPlanes && layout.planeCount != layout.inputPlaneCount) return false;
        for (int i = 0; i < layout.planeCount; ++i) {
            if (layout.letters[i] == 0) return false;
            if (layout.tenPlanes && (layout.outShift[i] < 1 || layout.outShift[i] > 2)) return false;
        }
        if (layout.bigK >= 0 && layout.letters[layout.bigK] != 'K') return false;
        if (layout.smallK >= 0 && layout.letters[layout.smallK] != 'k') return false;
    }
    return true;
}
static_assert(LayoutsAreConsistent(), "plane counts, letters, K planes and output depths agree");

}  // namespace inkband
