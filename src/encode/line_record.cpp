#include "encode/line_record.h"

#include <algorithm>
#include <cstring>

#include "core/band_block.h"
#include "core/wire_format.h"
#include "encode/kernel_table.h"
#include "encode/run_length.h"

namespace inkband {

namespace {

// Bytes F..L of a line with data; none for an inverted span.
inline int32_t SpanBytes(const LinePosition& position) noexcept {
    const int32_t bytes = static_cast<int32_t>(position.lastByte) - static_cast<int32_t>(position.firstByte) + 1;
    return bytes > 0 ? bytes : 0;
}

// The zero prefix for `zeros` leading zero bytes, as groups:
//   81 00          per 128 while more than 128 remain
//   (1 - r) 00     for the remaining r: a repeat of r zeros, or for one zero
//                  the one-byte literal 00 00
int32_t WriteZeroPrefix(unsigned char* out, int32_t zeros) noexcept {
    int32_t written = 0;
    for (; zeros > kMaxRepeatBytes; zeros -= kMaxRepeatBytes) {
        out[written++] = RepeatControl(kMaxRepeatBytes);
        out[written++] = 0x00;
    }
    if (zeros > 0) {
        out[written++] = zeros == 1 ? LiteralControl(1) : RepeatControl(zeros);
        out[written++] = 0x00;
    }
    return written;
}

}  // namespace

int32_t LineRecordBound(const LinePosition& position) noexcept {
    if (position.blankState == kLineBlank) return 1;
    return ZeroPrefixBytes(static_cast<int32_t>(position.firstByte)) + EncodedBound(SpanBytes(position)) + 1;
}

int32_t RangeRecordBound(ByteRange bytes) noexcept {
    if (bytes.end <= bytes.low) return 1;
    // The record of a span starting at F: the prefix grows by 2 bytes every
    // 128 bytes of F while the coded span shrinks by at least one byte a
    // byte, so no span starts worse than at the range's first two bytes.
    const auto record = [&](int32_t first) {
        return ZeroPrefixBytes(first) + EncodedBound(bytes.end - first) + 1;
    };
    const int32_t atLow = record(bytes.low);
    return bytes.low + 1 < bytes.end ? std::max(atLow, record(bytes.low + 1)) : atLow;
}

bool EveryLineFits(const OutputContext& context) noexcept {
    if (context.planeCount <= 0 || context.linesPerBand <= 0) return false;
    int32_t worst = 0;
    for (int i = 0; i < context.inputPlaneCount && i < kMaxPlanes; ++i) {
        const int16_t shift = context.planes[i].shift;
        if (shift < 0) return false;
        const int32_t bound = WorstQuickRecordBound(shift);
        if (bound > worst) worst = bound;
    }
    const int32_t need = kBandHeaderBytes + context.linesPerBand * worst;
    for (int i = 0; i < context.planeCount && i < kMaxPlanes; ++i) {
        if (context.staging[i].base == nullptr || context.staging[i].capacity < need) return false;
        for (const OutputBlock* block = &context.planes[i].bandBlock; block != nullptr; block = block->next) {
            if (block->base == nullptr || block->capacity < need) return false;
        }
    }
    return true;
}

// Record of a line with data, first non-zero byte F, last L:
//   +------------------------------+----------------------+----+
//   | zero prefix for bytes 0..F-1 | groups of bytes F..L | 80 |
//   +------------------------------+----------------------+----+
// Bytes after L are not coded. A blank line is the single byte 80.
template <std::size_t kRow>
void AppendDataRecordOf(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes) noexcept {
    constexpr auto encodeRuns = kKernelTable[kRow].encodeRuns;
    const int32_t first = static_cast<int32_t>(position.firstByte);
    int32_t written = WriteZeroPrefix(block.cursor, first);
    const auto span = static_cast<uint16_t>(SpanBytes(position));
    written += encodeRuns(block.cursor + written, lineBytes + first, span);
    block.cursor[written++] = kRecordEnd;
    block.cursor += written;
    AddBandBodyLength(block, written);
}

void AppendBlankRecords(OutputBlock& block, int32_t count) noexcept {
    if (count <= 0) return;
    if (count == 1) {
        *block.cursor = kRecordEnd;  // the common case: one blank line
    } else {
        std::memset(block.cursor, kRecordEnd, static_cast<std::size_t>(count));
    }
    block.cursor += count;
    AddBandBodyLength(block, count);
}

void AppendLineToBand(OutputContext& context) noexcept {
    const int planeCount = context.planeCount < kMaxPlanes ? context.planeCount : kMaxPlanes;
    const KernelSet& kernels = *context.speed.kernels;
    for (int i = 0; i < planeCount; ++i) AppendPlaneLine(context, i, kernels);
}

// Every row's instantiations (kernel_table.h names them in the rows).
static_assert(kKernelTable.size() == 4, "an instantiation of AppendDataRecordOf for every row");
template void AppendDataRecordOf<0>(const LinePosition&, OutputBlock&, const unsigned char*) noexcept;
template void AppendDataRecordOf<1>(const LinePosition&, OutputBlock&, const unsigned char*) noexcept;
template void AppendDataRecordOf<2>(const LinePosition&, OutputBlock&, const unsigned char*) noexcept;
template void AppendDataRecordOf<3>(const LinePosition&, OutputBlock&, const unsigned char*) noexcept;

}  // namespace inkband
