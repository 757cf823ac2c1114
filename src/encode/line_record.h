// Line records in band blocks: one record per line of the band, appended at
// the block's cursor, the band header's length kept equal to the body
// (core/wire_format.h has the bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/band_block.h"
#include "core/band_place.h"
#include "core/output_context.h"
#include "core/wire_format.h"
#include "encode/kernel_set.h"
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

// The fit check's bound for the record of any plane line whose non-zero
// bytes lie before byte `end` (3 when `end` is 0 or negative): never below
// RangeRecordBound of a range ending there, since the zero prefix of F bytes
// (ZeroPrefixBytes) costs at most F + 1 bytes and m coded bytes at most
// EncodedBound(m) = m + ceil(m / 126) <= m + m / 64 + 1.
constexpr int32_t QuickRecordBound(int32_t end) noexcept { return end <= 0 ? 3 : end + (end >> 6) + 3; }

// The largest QuickRecordBound of a plane line at `shift` (log2 of pixels
// per byte): a plane line holds at most INT16_MAX pixels.
constexpr int32_t WorstQuickRecordBound(int16_t shift) noexcept {
    return QuickRecordBound(((INT16_MAX - 1) >> shift) + 1);
}

// Whether a band of linesPerBand lines, each with the largest record any
// input plane's line can have (WorstQuickRecordBound), fits every band and
// staging block of the page that is set up. Then no line the caller can send
// overflows a block, and the fit check of each line has nothing to decide.
bool EveryLineFits(const OutputContext& context) noexcept;

// Appends the record of `position` (bytes from `lineBytes`) at the block's
// cursor and adds its size to the band header length. The caller has made
// sure it fits (LineRecordBound); the bytes after the record up to that
// bound may be overwritten. The span is coded with the coder of `kernels`.
// AppendDataRecordOf is the part for a line with data, instantiated for
// each row kRow of the kernel table with the row's coder called directly:
// the row's appendDataRecord.
template <std::size_t kRow>
void AppendDataRecordOf(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes) noexcept;

inline void AppendLineRecord(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes,
                             const KernelSet& kernels) noexcept {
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
    kernels.appendDataRecord(position, block, lineBytes);
}

// Appends `count` blank records (0x80) and adds them to the header length.
void AppendBlankRecords(OutputBlock& block, int32_t count) noexcept;

// For output plane `plane`: blank records for the lines skipped since
// committed.lineInBand, then the record of `current`, in the band block of
// committed.bandIndex, coded with the coder of `kernels`, the context's.
// Inline, as it runs for every plane of every line.
inline void AppendPlaneLine(OutputContext& context, int plane, const KernelSet& kernels) noexcept {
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
    AppendLineRecord(current, block, context.lines[plane].data, kernels);
}

// AppendPlaneLine for every output plane.
void AppendLineToBand(OutputContext& context) noexcept;

}  // namespace inkband
