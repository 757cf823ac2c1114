// Line production: one raster line of the page into the band blocks, and the
// finished band out as chunks when the line opens a new band.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Produces `line` and hands the chunk list out through `chunks` (not null):
// 0; -128 for a line number that is negative or not above the last accepted
// one, implausible plane counts, or a line whose record could not fit its
// band block; -108 when memory runs out. A refused call changes nothing, the
// caller's bytes included.
int16_t ProduceLine(OutputContext& context, const RasterLine& line, ChunkList** chunks) noexcept;

}  // namespace inkband
