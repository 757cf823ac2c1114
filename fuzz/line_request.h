// A raster line as a fuzz input describes it, before it is built into the
// caller's buffers (caller_line.h): per plane the counts, how its pixels are
// made and where its guard page lies; and the formats of the page it is
// built for.
#pragma once

#include <cstdint>
#include <vector>

#include "job_input.h"
#include "kit/mode_catalog.h"

namespace inkband::fuzz {

// The plane lines of a RasterLine record.
inline constexpr int kMaxPlaneLines = 5;

// One plane of a line as the input describes it.
struct PlaneRequest {
    int16_t pixelCount = 0;
    int16_t leadingBlank = 0;
    int16_t trailingBlank = 0;
    PixelFill fill = kZeros;
    uint32_t seed = 0;
    std::vector<uint8_t> pattern;  // kConstant: one byte; kInputBytes: the bytes
    bool guardBefore = false;
    bool wholeLine = false;
};

struct LineRequest {
    int32_t lineNumber = 0;
    int planeCount = 0;
    PlaneRequest planes[kMaxPlaneLines];
};

// What a line is built against: the format of each plane line, and in a
// ten-plane mode the page width that no plane may exceed.
struct LineFormat {
    kit::InputPlane planes[kMaxPlaneLines];
    bool tenPlanes = false;
    int16_t pageWidth = 0;
};

}  // namespace inkband::fuzz
