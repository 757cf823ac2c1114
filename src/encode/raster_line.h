// The caller's RasterLine, read field by field with little-endian loads.
#pragma once

#include <cstdint>

#include "inkband/output.h"

namespace inkband {

struct CallerPlane {
    unsigned char* data;
    int16_t pixelCount;
    int16_t leadingBlank;
    int16_t trailingBlank;
};

// The byte after the one that holds the plane line's last declared pixel,
// at `shift` (log2 of pixels per byte); the declared span starts at byte
// leadingBlank >> shift. Taken from the counts as they are: at least 1 for
// plausible ones.
inline int32_t DeclaredByteEnd(const CallerPlane& plane, int shift) noexcept {
    return ((plane.pixelCount - plane.trailingBlank - 1) >> shift) + 1;
}

struct CallerLine {
    int32_t lineNumber;
    CallerPlane planes[5];
};

// Reads the line number and the first `planeCount` (at most 5) plane lines;
// the record may end right after them.
CallerLine ReadRasterLine(const RasterLine* line, int planeCount) noexcept;

}  // namespace inkband
