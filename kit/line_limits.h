// The widest line a mode entry takes whatever its pixels hold. Each output
// plane builds a band in a buffer of 62,464 bytes: a 5-byte band header and
// one coded record per line of the band. The module refuses a line whose
// record, at its worst for the line's counts, could not fit together with the
// records the band already holds, so a page is safe to print when the last
// line of a band of full-width lines, all at their worst, still fits:
//
//   5 + (linesPerBand - 1) x worst(data bytes) + worst(counted bytes) <= 62,464
//   worst(n) = n + 2 + ceil((n - 1) / 126)   (n >= 1; 1 for a blank line)
//
// worst(n) is the record of n bytes whose first byte is zero: a 2-byte prefix
// for it, literal groups of at most 126 bytes each behind a control byte,
// and the end byte. The counted bytes are those the module judges by (a
// 3-level plane's packed bytes from its 2-bit bytes); the data bytes those
// that can hold ink, one fewer for a packed plane whose last packed byte
// lies beyond the line's end. At 16 lines a band that allows 3,870 bytes a
// line (7,743 at 8 lines a band): 7,740 pixels for a 4-bit plane, 19,350
// for a packed 3-level plane; the narrowest plane sets the entry's limit,
// below the settings' own 32,767.
#pragma once

#include <cstdint>
#include <string>

#include "kit/mode_catalog.h"

namespace inkband::kit {

inline constexpr int32_t kBandBufferBytes = 62464;
inline constexpr int32_t kBandHeaderBytes = 5;
inline constexpr int32_t kMaxLineWidth = 32767;  // the settings' lineWidth

// The largest coded size of a line record whose non-zero bytes lie within
// the first `lineBytes` bytes of the line; 1 (the blank record) for none.
int32_t WorstRecordBytes(int32_t lineBytes);

// The bytes a line of `pixels` pixels spans in output plane `plane` of
// `entry`: packed 3-level planes five pixels to a byte, ten-plane outputs at
// their own depth.
struct LineBytes {
    int32_t data;     // bytes that can hold ink
    int32_t counted;  // bytes the module judges the line by
};
LineBytes OutputPlaneLineBytes(const CatalogEntry& entry, int plane, int32_t pixels);

// Whether a band of `linesPerBand` lines of `bytes` each, at their worst,
// fits the band buffer.
bool BandFits(int16_t linesPerBand, LineBytes bytes);

// The longest line in bytes that fits a band of `linesPerBand` lines.
int32_t MaxLineBytes(int16_t linesPerBand);

struct LineLimit {
    int32_t pixels = 0;        // the widest line the entry always takes
    int limitingPlane = -1;    // the output plane that sets it; -1 when only
                               // the settings' 32,767 does
    int32_t lineBytes = 0;     // that plane's data bytes at the limit
};

LineLimit EntryLineLimit(const CatalogEntry& entry);

// "entry K takes lines of at most 7740 pixels: its 4-bit C plane holds 16
// lines a band of up to 3870 bytes each in a band buffer of 62464 bytes".
std::string DescribeLineLimit(const CatalogEntry& entry);

}  // namespace inkband::kit
