// Line records in band blocks. A band block is the band command built in
// place: the 5-byte band header 1B 28 46 ll hh, whose little-endian length
// always equals the body written so far, then one record per line:
//   blank line:      80
//   line with data:  zero prefix for bytes 0..F-1, runs of bytes F..L, 80
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

// Bytes of the zero prefix for F leading zero bytes: 2 per 128 or part.
constexpr int32_t ZeroPrefixBytes(int32_t firstByte) noexcept {
    return firstByte <= 0 ? 0 : 2 * ((firstByte + 127) / 128);
}

// Worst-case size of the record for `position`: 1 when blank, else the
// prefix, the coded span's bound and the terminator.
int32_t LineRecordBound(const LinePosition& position) noexcept;

// Appends the record of `position` (bytes from `lineBytes`) at the block's
// cursor and adds its size to the band header length. The caller has made
// sure it fits (LineRecordBound).
void AppendLineRecord(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes) noexcept;

// Appends `count` blank records (0x80) and adds them to the header length.
void AppendBlankRecords(OutputBlock& block, int32_t count) noexcept;

// For every output plane: blank records for the lines skipped since
// committed.lineInBand, then the record of `current`, in the band block of
// committed.bandIndex.
void AppendLineToBand(OutputContext& context) noexcept;

// The band block of band `bandIndex` of plane `plane` (band ring rule).
OutputBlock& BandBlockFor(OutputContext& context, int plane, int32_t bandIndex) noexcept;

}  // namespace inkband
