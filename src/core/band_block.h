// Band blocks: each holds one band command of one plane, built in place. The
// band header's little-endian length always equals the body written so far
// (core/wire_format.h has the layout).
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Writes a fresh band header with length 0 and puts the cursor behind it.
void StartBandBlock(OutputBlock& block) noexcept;

// Sets the header length to 0 and the cursor behind the header.
void EmptyBandBlock(OutputBlock& block) noexcept;

uint16_t BandBodyLength(const OutputBlock& block) noexcept;

// Adds `bytes` to the header length (wrapping at 16 bits; the block capacity
// keeps it below that).
void AddBandBodyLength(OutputBlock& block, int32_t bytes) noexcept;

// The band block of band `bandIndex` of output plane `plane`: the plane's
// chain holds planeBlockCount blocks, used in turn as a ring.
OutputBlock& BandBlockFor(OutputContext& context, int plane, int32_t bandIndex) noexcept;

}  // namespace inkband
