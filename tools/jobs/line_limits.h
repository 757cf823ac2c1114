// The widest line a mode entry takes whatever its pixels hold. Each output
// plane builds a band in a buffer of 62,464 bytes: a 5-byte band header and
// one coded record per line of the band. The module refuses a line whose
// record, at its worst for the line's counts, could not fit together with the
// band's other lines, so a page is safe to print when a whole band of
// full-width lines at their worst fits every plane's buffer:
//
//   5 + linesPerBand x worst record <= 62,464
//   worst record of n bytes = n + 2 + ceil((n - 1) / 126)   (n >= 2)
//
// (the record of a line whose first byte is zero: a 2-byte prefix for it,
// literal groups of at most 126 bytes, each with its control byte, and the
// end byte). That allows 3,870 bytes a line at 16 lines a band and 7,743 at
// 8, which each plane turns into pixels by its depth and packing; the
// narrowest plane sets the entry's limit, below the settings' own 32,767.
#pragma once

#include <cstdint>
#include <string>

#include "jobs/mode_catalog.h"

namespace inkband::jobs {

inline constexpr int32_t kBandBufferBytes = 62464;
inline constexpr int32_t kBandHeaderBytes = 5;
inline constexpr int32_t kMaxLineWidth = 32767;  // the settings' lineWidth

// The largest coded size of a line record whose non-zero bytes lie within
// the first `lineBytes` bytes of the line; 1 (the blank record) for none.
int32_t WorstRecordBytes(int32_t lineBytes);

// The bytes a line of `pixels` pixels spans in output plane `plane` of
// `entry`, as the module codes it: packed 3-level planes five pixels to a
// byte, ten-plane outputs at their own depth.
int32_t OutputPlaneLineBytes(const CatalogEntry& entry, int plane, int32_t pixels);

// The longest line in bytes that fits a band of `linesPerBand` worst-case
// records.
int32_t MaxLineBytes(int16_t linesPerBand);

struct LineLimit {
    int32_t pixels = 0;        // the widest line the entry always takes
    int limitingPlane = -1;    // the output plane that sets it; -1 when only
                               // the settings' 32,767 does
    int32_t lineBytes = 0;     // that plane's bytes at the limit
};

LineLimit EntryLineLimit(const CatalogEntry& entry);

// "entry K takes lines of at most 7740 pixels: its 4-bit C plane holds 16
// lines a band of up to 3870 bytes each in a band buffer of 62464 bytes".
std::string DescribeLineLimit(const CatalogEntry& entry);

}  // namespace inkband::jobs
