// The ten-plane layout: five 4-bit input planes become ten output planes,
// each through a level-to-code table of its own, written at 4 or 2 bits per
// pixel into the output plane's line buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/output_context.h"
#include "encode/kernel_set.h"
#include "encode/pixel_span.h"
#include "encode/raster_line.h"

namespace inkband {

// Output plane j takes input plane j % 5; the output shifts are those of the
// ten-plane layout (core/plane_layout.h).

// Code of input level `level` in output plane `outputPlane` under table set
// A (splitVariant 1) or B (any other value); 0 for a level at or above the
// plane's level count.
unsigned char LevelCode(int16_t splitVariant, int outputPlane, int32_t level) noexcept;

// Output bytes that `inputBytes` input bytes at `inShift` fill at `outShift`.
int32_t ConvertedBytes(int32_t inputBytes, int16_t inShift, int16_t outShift) noexcept;

// Converts `inputBytes` bytes of an input line at `inShift` into the codes
// of `outputPlane` at `outShift`, pixel x to pixel x, written to `output`;
// returns the bytes written (ConvertedBytes). Zero pixels follow the last
// code to the end of the last byte.
int32_t ConvertPlaneLine(unsigned char* output, const unsigned char* input, int32_t inputBytes, int16_t inShift,
                         int16_t outShift, int16_t splitVariant, int outputPlane) noexcept;

// The same conversion sixteen input bytes at a time with the byte shuffle:
// only on a processor with SSSE3.
// Reads only input[0, inputBytes) and writes only the bytes it returns.
int32_t ConvertPlaneLineSsse3(unsigned char* output, const unsigned char* input, int32_t inputBytes, int16_t inShift,
                              int16_t outShift, int16_t splitVariant, int outputPlane) noexcept;

// The same 32 input bytes at a time: only on a processor with AVX2.
int32_t ConvertPlaneLineAvx2(unsigned char* output, const unsigned char* input, int32_t inputBytes, int16_t inShift,
                             int16_t outShift, int16_t splitVariant, int outputPlane) noexcept;

// The same conversion a pixel at a time: clears the output bytes, then ORs
// each code in at a bit cursor. The reference for ConvertPlaneLine.
int32_t ConvertPlaneLineByPixel(unsigned char* output, const unsigned char* input, int32_t inputBytes,
                                int16_t inShift, int16_t outShift, int16_t splitVariant, int outputPlane) noexcept;

// The bytes that output plane `outShift`'s record can cover for the input
// plane line `plane` at `inShift`, from the caller's counts alone, before the
// edges are masked and the leading bytes cleared. Empty for a blank line.
ByteRange SplitByteRange(const CallerPlane& plane, int16_t inShift, int16_t outShift) noexcept;

// Fills lines[j], planes[j].current and lineBuffers[j] for all ten output
// planes, and masks the span's edge pixels and clears the leading bytes of
// the caller's non-blank planes in place, with the conversion and the span
// search of row kRow of the kernel table, called directly: the row's
// splitTenPlanes. The plain row converts every input byte up to the last
// declared pixel; the others (splitConvertsWholeLines false) only the bytes
// from the first to the last non-zero one, and clear the rest of the output
// where it may hold an earlier line's bytes: the same bytes either way.
template <std::size_t kRow>
void SplitTenPlanesOf(OutputContext& context, const CallerLine& line) noexcept;

// The split of the context's kernels.
inline void SplitTenPlanes(OutputContext& context, const CallerLine& line) noexcept {
    context.speed.kernels->splitTenPlanes(context, line);
}

}  // namespace inkband
