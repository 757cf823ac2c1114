// Band blocks: each holds one band command of one plane, built in place. The
// band header's little-endian length always equals the body written so far
// (core/wire_format.h has the layout).
#pragma once

#include <cstdint>

#include "core/byte_order.h"
#include "core/output_context.h"
#include "core/wire_format.h"

namespace inkband {

// Writes a fresh band header with length 0 and puts the cursor behind it.
void StartBandBlock(OutputBlock& block) noexcept;

// Sets the header length to 0 and the cursor behind the header.
inline void EmptyBandBlock(OutputBlock& block) noexcept {
    StoreLe16(block.base + kBandLengthOffset, 0);
    block.cursor = block.base + kBandHeaderBytes;
}

inline uint16_t BandBodyLength(const OutputBlock& block) noexcept { return LoadLe16(block.base + kBandLengthOffset); }

// Adds `bytes` to the header length (wrapping at 16 bits; the block capacity
// keeps it below that).
inline void AddBandBodyLength(OutputBlock& block, int32_t bytes) noexcept {
    StoreLe16(block.base + kBandLengthOffset, static_cast<uint16_t>(BandBodyLength(block) + bytes));
}

// The band block of band `bandIndex` of output plane `plane` when the
// plane's chain holds more than one block: block bandIndex modulo
// planeBlockCount of the chain.
OutputBlock& BandBlockInRing(OutputContext& context, int plane, int32_t bandIndex) noexcept;

// A bound for the record of any plane line whose non-zero bytes lie before
// byte `end` (3 when `end` is 0 or negative): never below the exact bound of
// a range ending there, since the prefix of F zero bytes costs at most F + 1
// bytes and m coded bytes at most m + ceil(m / 126) <= m + m / 64 + 1.
constexpr int32_t QuickRecordBound(int32_t end) noexcept { return end <= 0 ? 3 : end + (end >> 6) + 3; }

// The largest QuickRecordBound of a plane line at `shift` (log2 of pixels
// per byte): a plane line holds at most INT16_MAX pixels.
constexpr int32_t WorstQuickRecordBound(int16_t shift) noexcept {
    return QuickRecordBound(((INT16_MAX - 1) >> shift) + 1);
}

// Whether a band of linesPerBand lines, each with the largest record any
// input plane's line can have, fits every band and staging block of the
// page that is set up. Then no line the caller can send overflows a block,
// and the fit check of each line has nothing to decide.
bool EveryLineFits(const OutputContext& context) noexcept;

// The band block of band `bandIndex` of output plane `plane`: the plane's
// chain holds planeBlockCount blocks, used in turn as a ring. Page setup
// gives every plane one block, the head, which is then every band's.
inline OutputBlock& BandBlockFor(OutputContext& context, int plane, int32_t bandIndex) noexcept {
    if (context.planeBlockCount <= 1) return context.planes[plane].bandBlock;
    return BandBlockInRing(context, plane, bandIndex);
}

}  // namespace inkband
