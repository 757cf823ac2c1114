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

struct CallerLine {
    int32_t lineNumber;
    CallerPlane planes[5];
};

// Reads the line number and the first `planeCount` (at most 5) plane lines;
// the record may end right after them.
CallerLine ReadRasterLine(const RasterLine* line, int planeCount) noexcept;

}  // namespace inkband
