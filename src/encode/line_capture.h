// Taking the caller's raster line into the context (every layout but the
// ten-plane one), with 3-level planes packed five pixels to a byte.
#pragma once

#include <array>
#include <cstdint>

#include "core/band_place.h"
#include "core/output_context.h"
#include "encode/kernel_set.h"
#include "encode/pixel_span.h"
#include "encode/raster_line.h"

namespace inkband {

// Index: five 2-bit pixels a..e (a in the top bits); value 81a + 27b + 9c +
// 3d + e, or 0 when any pixel is 3.
extern const std::array<unsigned char, 1024> kTernaryPackTable;

// 3-level planes arrive at 2 bits per pixel.
inline constexpr int32_t kTernaryShift = 2;

// The packings of the kernel rows (encode/kernel_table.h). Each packs the
// declared span of a 3-level, 2-bit plane line in place and updates its
// counts (pixelCount = 4 * packed bytes, leadingBlank = 4 * leading zero
// bytes, trailingBlank 0). Clears the whole bytes in front of the span. A
// line without a pixel to code (IsBlankLine) packs to nothing: its counts
// become 0 and no byte is read or written.
//
// The plain packing, a window at a time from single bytes: the reference.
void PackTernaryLinePlain(WorkingLine& line) noexcept;
// Each group of five bytes read with one 8-byte load (the SSE2 row).
void PackTernaryLineByWord(WorkingLine& line) noexcept;
// Twenty bytes packed into sixteen with vectors: only on a processor with
// SSSE3.
void PackTernaryLineSsse3(WorkingLine& line) noexcept;

// Stores the captured plane line of input plane `plane`: its descriptor and
// where its non-zero bytes lie, found with the span search of `kernels`.
inline void StoreCapturedPlane(OutputContext& context, int plane, const WorkingLine& working, const LinePlace& place,
                               const KernelSet& kernels) noexcept {
    // A line without a pixel to code is blank; its bytes are not read.
    int32_t first = 0;
    int32_t last = 0;
    const int16_t blankState = FindByteSpan(working, context.planes[plane].shift, first, last, kernels);
    context.lines[plane] = working;
    context.planes[plane].current = LinePosition{static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                                                 place.lineInBand, place.lineNumber, place.bandIndex, blankState};
}

// CapturePlane for a plane packed five pixels to a byte, with the context's
// kernels. Out of line, so that the descriptor of every other plane line
// stays in registers.
void CapturePackedPlane(OutputContext& context, const CallerLine& line, const LinePlace& place, int plane) noexcept;

// Fills lines[plane] and planes[plane].current of input plane `plane` from
// `line`, which lies at `place`: the descriptor points at the caller's
// bytes; a plane marked ternaryPacked (2-bit) is packed in place first. A
// plane line without a pixel to code is blank and its bytes are not touched.
// The span search is that of `kernels`, the context's. Inline, as it runs
// for every plane of every line.
inline void CapturePlane(OutputContext& context, const CallerLine& line, const LinePlace& place, int plane,
                         const KernelSet& kernels) noexcept {
    const PlaneState& state = context.planes[plane];
    // Packing is defined for 2-bit data; page setup marks no other depth.
    if (state.ternaryPacked != 0 && state.shift == kTernaryShift) {
        CapturePackedPlane(context, line, place, plane);
        return;
    }
    const CallerPlane& caller = line.planes[plane];
    const WorkingLine working{caller.data, caller.pixelCount, caller.leadingBlank, caller.trailingBlank};
    StoreCapturedPlane(context, plane, working, place, kernels);
}

// CapturePlane for every input plane, with the context's kernels.
void CaptureLine(OutputContext& context, const CallerLine& line, const LinePlace& place) noexcept;

inline void CaptureLine(OutputContext& context, const CallerLine& line) noexcept {
    CaptureLine(context, line, PlaceOf(line.lineNumber, context.linesPerBand));
}

// The bytes that the captured plane line's record can cover, from the
// caller's counts alone: before packing, so that a line can be refused
// before any of its bytes is rewritten. Empty for a blank plane line.
ByteRange CapturedByteRange(const CallerPlane& plane, int16_t shift, bool ternaryPacked) noexcept;

}  // namespace inkband
