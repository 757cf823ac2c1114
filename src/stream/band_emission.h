// Band emission: a finished band goes out as the pending raster skip, a
// plane-set command when the set of planes changes, and one chunk per
// selected plane pointing straight into its band block; a band without data
// is only counted as skipped.
#pragma once

#include <cstdint>

#include "core/output_context.h"
#include "stream/output_need.h"

namespace inkband {

// Completes every plane's committed band with blank records.
void FillBand(OutputContext& context) noexcept;

// Sends, or counts as skipped, band `band` of every plane.
void EmitBand(OutputContext& context, int32_t band) noexcept;

// Sends bands `first` to `limit` - 1 in turn.
void EmitBandsUpTo(OutputContext& context, int32_t first, int32_t limit) noexcept;

// What sending `bands` bands in a row can add: per band the skip commands
// for the pending skip (which blank bands before it may have raised) and a
// plane-set command, and a chunk per plane.
OutputNeed EmitNeed(const OutputContext& context, int32_t bands) noexcept;

}  // namespace inkband
