// Finding the non-blank span of a packed plane line, at pixel and at byte
// level. A line of b bits per pixel holds 8 / b pixels per byte, the first
// pixel in the most significant bits.
#pragma once

#include <cstdint>

#include "core/output_context.h"
#include "encode/kernel_set.h"

namespace inkband {

// Mask of a byte's first pixel (its b top bits) and last pixel (b low bits),
// indexed by the bits per pixel b, 0 to 8.
inline constexpr unsigned char kFirstPixelMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
inline constexpr unsigned char kLastPixelMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

// Narrows the pixel range [start, start + count) to its first and last
// non-zero pixel: 0 with start at the first and count = last - first + 1, or
// start unchanged and count 0 for a blank range. -1, nothing changed, for a
// null pointer, a bit depth other than 1, 2, 4 or 8 (0 and 3 included,
// refused before any division), a negative start or count, or a range
// ending beyond pixel 32,767. Reads only the bytes of the range.
// The whole bytes between the range's ends are searched with the span search
// of `kernels`.
int16_t FindPixelSpan(const unsigned char* data, int16_t bitsPerPixel, int16_t& start, int16_t& count,
                      const KernelSet& kernels) noexcept;

// As FindPixelSpan, then turns the span into bytes: start = first byte F,
// count = whole bytes after F within the span, edgeBytes[0] = byte F and
// edgeBytes[1] = the partial last byte, each with the pixels outside the
// span cleared (a span within one byte has both clearings in edgeBytes[0]).
// A blank range gives start 0, count 0, edge bytes 0. -1 on bad arguments
// (null start, count or edgeBytes included).
int16_t PixelSpanToBytes(const unsigned char* data, int16_t bitsPerPixel, int16_t* start, int16_t* count,
                         unsigned char* edgeBytes, const KernelSet& kernels) noexcept;

// A range of byte indices [low, end) of a plane line; empty when end <= low.
struct ByteRange {
    int32_t low;
    int32_t end;
};

// Whether a plane line holds no pixel to code: a null pointer, leadingBlank
// equal to pixelCount, or an empty declared span.
inline bool IsBlankLine(const WorkingLine& line) noexcept {
    return line.data == nullptr || line.leadingBlank == line.pixelCount ||
           line.pixelCount - line.trailingBlank <= line.leadingBlank;
}

// First and last non-zero byte of the line's declared span at shift s:
// kLineHasData (-2), or kLineBlank (1) with both 0. The bytes holding the
// span's first and last pixel are tested whole, pixels outside the span
// included. A null pointer or an empty span (leadingBlank + trailingBlank
// >= pixelCount) is blank without reading a byte.
// The searches are those of `kernels`. Inline, so that a caller with a
// row known when it is compiled calls the row's searches directly.
inline int16_t FindByteSpan(const WorkingLine& line, int16_t shift, int32_t& firstByte, int32_t& lastByte,
                            const KernelSet& kernels) noexcept {
    firstByte = 0;
    lastByte = 0;
    // An empty declared span holds no pixel to code, whatever its bytes hold.
    if (IsBlankLine(line)) return kLineBlank;
    const int32_t spanEnd = line.pixelCount - line.trailingBlank;

    const int32_t low = line.leadingBlank >> shift;
    const int32_t high = (spanEnd - 1) >> shift;
    const int32_t first = kernels.firstNonZeroByte(line.data, low, high + 1);
    if (first > high) return kLineBlank;
    firstByte = first;
    lastByte = kernels.lastNonZeroByte(line.data, first, high + 1);
    return kLineHasData;
}

// Sets `count` bytes to 0; ignores a null pointer and counts below 1.
void ZeroFill(unsigned char* bytes, int32_t count) noexcept;

// The span searches of the kernel rows (encode/kernel_table.h).

// Index of the first non-zero byte in [from, to), or `to` when there is none.
// Compares 64 bytes a step with SSE2 vectors; reads nothing outside [from,
// to).
int32_t FirstNonZeroByte(const unsigned char* bytes, int32_t from, int32_t to) noexcept;

// Index of the last non-zero byte in [from, to), or from - 1 when there is
// none. Compares 64 bytes a step from the end down; reads nothing outside
// [from, to).
int32_t LastNonZeroByte(const unsigned char* bytes, int32_t from, int32_t to) noexcept;

// The same searches 128 bytes a step with AVX2: only on a processor that has
// it.
int32_t FirstNonZeroByteAvx2(const unsigned char* bytes, int32_t from, int32_t to) noexcept;
int32_t LastNonZeroByteAvx2(const unsigned char* bytes, int32_t from, int32_t to) noexcept;

// Byte-at-a-time versions of the searches above, with the same results:
// their reference, the plain row's.
int32_t FirstNonZeroByteBytewise(const unsigned char* bytes, int32_t from, int32_t to) noexcept;
int32_t LastNonZeroByteBytewise(const unsigned char* bytes, int32_t from, int32_t to) noexcept;

}  // namespace inkband
