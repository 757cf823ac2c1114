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

// The band block of band `bandIndex` of output plane `plane`: the plane's
// chain holds planeBlockCount blocks, used in turn as a ring. Page setup
// gives every plane one block, the head, which is then every band's.
inline OutputBlock& BandBlockFor(OutputContext& context, int plane, int32_t bandIndex) noexcept {
    if (context.planeBlockCount <= 1) return context.planes[plane].bandBlock;
    return BandBlockInRing(context, plane, bandIndex);
}

}  // namespace inkband
