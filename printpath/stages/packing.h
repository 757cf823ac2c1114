// Levels (one byte a pixel) packed at a plane's bits per pixel, first pixel
// in the top bits of byte 0, into the plane line the module takes: its
// leadingBlank and trailingBlank from the span of non-zero pixels, so that
// blank margins are neither packed nor coded, and a null plane for a blank
// line.
#pragma once

#include <cstdint>
#include <vector>

#include "inkband/output.h"
#include "printpath/stages/halftone.h"

namespace inkband::printpath {

class PlanePacker {
public:
    PlanePacker(int bitsPerPixel, uint32_t width);

    // Packs the pixels of `span` (from the halftoner) and fills `line`: a
    // null plane for a blank line, otherwise the packed bytes with
    // pixelCount = width and the blank counts outside the span. Bytes outside
    // the span's bytes are zero.
    void Pack(const unsigned char* levels, Span span, PlaneLine& line);

    // The packed bytes of the last line (ceil(width x bits / 8)).
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    int bits_;
    uint32_t width_;
    std::vector<unsigned char> bytes_;
    int32_t dirtyLast_ = -1;  // the last byte the last line wrote, or -1
};

}  // namespace inkband::printpath
