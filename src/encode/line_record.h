// Line records in band blocks: one record per line of the band, appended at
// the block's cursor, the band header's length kept equal to the body
// (core/wire_format.h has the bytes).
#pragma once

#include <cstdint>

#include "core/band_block.h"
#include "core/band_place.h"
#include "core/output_context.h"
#include "core/wire_format.h"
#include "encode/pixel_span.h"

namespace inkband {

// Bytes of the zero prefix for F leading zero bytes: 2 per 128 or part.
constexpr int32_t ZeroPrefixBytes(int32_t firstByte) noexcept {
    return firstByte <= 0 ? 0 : 2 * ((firstByte + kMaxRepeatBytes - 1) / kMaxRepeatBytes);
}

// Worst-case size of the record for `position`: 1 when blank, else the
// prefix, the coded span's bound and the terminator.
int32_t LineRecordBound(const LinePosition& position) noexcept;

// Worst-case size of the record of a line whose non-zero bytes all lie in
// `bytes`: at least LineRecordBound of any span within it; 1 (the blank
// record) for an empty range.
int32_t RangeRecordBound(ByteRange bytes) noexcept;

// Appends the record of `position` (bytes from `lineBytes`) at the block's
// cursor and adds its size to the band header length. The caller has made
// sure it fits (LineRecordBound); the bytes after the record up to that
// bound may be overwritten. The plain kernels (`level` kKernelsPlain) code
// with EncodeRunsPlain, the others with EncodeRuns. AppendDataRecord is the
// part for a line with data.
void AppendDataRecord(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes,
                      int16_t level) noexcept;

inline void AppendLineRecord(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes,
                             int16_t level = kKernelsSse2) noexcept {
    if (position.blankState == kLineBlank || lineBytes == nullptr) {
        // The blank record; the block's fields are read before its bytes
        // are written.
        unsigned char* const base = block.base;
        unsigned char* const cursor = block.cursor;
        block.cursor = cursor + 1;
        const auto length = static_cast<uint16_t>(LoadLe16(base + kBandLengthOffset) + 1);
        *cursor = kRecordEnd;
        StoreLe16(base + kBandLengthOffset, length);
        return;
    }
    AppendDataRecord(position, block, lineBytes, level);
}

// Appends `count` blank records (0x80) and adds them to the header length.
void AppendBlankRecords(OutputBlock& block, int32_t count) noexcept;

// For output plane `plane`: blank records for the lines skipped since
// committed.lineInBand, then the record of `current`, in the band block of
// committed.bandIndex. The coder is that of `level` (a KernelLevel).
// Inline, as it runs for every plane of every line.
inline void AppendPlaneLine(OutputContext& context, int plane, int16_t level) noexcept {
    PlaneState& state = context.planes[plane];
    const LinePosition& current = state.current;
    const int16_t committedLine = state.committed.lineInBand;
    OutputBlock& block = BandBlockFor(context, plane, state.committed.bandIndex);
    // Blank records for the lines between the last accepted line and this one.
    const int32_t skipped = LinesBetween(committedLine, current.lineInBand);
    if (skipped > 0) {
        AppendBlankRecords(block, skipped);
        state.committed.lineInBand = static_cast<int16_t>(committedLine + skipped);
    }
    AppendLineRecord(current, block, context.lines[plane].data, level);
}

// AppendPlaneLine for every output plane.
void AppendLineToBand(OutputContext& context) noexcept;

}  // namespace inkband
