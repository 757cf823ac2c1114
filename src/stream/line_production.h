// Line production: one raster line of the page into the band blocks, and the
// finished band out as chunks when the line opens a new band.
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

// After the call-order check: produces `line` and hands the chunk list out
// through `chunks`; advances the call order on success. A refused call
// changes nothing of the job.
int16_t ProduceLine(OutputContext& context, const RasterLine* line, ChunkList** chunks) noexcept;

}  // namespace inkband
