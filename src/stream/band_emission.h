// Band emission: a finished band goes out as the pending raster skip, a
// plane-set command when the set of planes changes, and one chunk per
// selected plane pointing straight into its band block; a band without data
// is only counted as skipped.
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

// K plane and k plane of a layout (-1: none).
struct KPlanes {
    int16_t bigK;
    int16_t smallK;
};
KPlanes KPlanesOf(int16_t planeLayout) noexcept;

// Completes every plane's committed band with blank records.
void FillBand(OutputContext& context) noexcept;

// Sends, or counts as skipped, the band at committed.bandIndex.
void EmitBand(OutputContext& context) noexcept;

// Sends the bands from plane 0's committed.bandIndex up to limit - 1, then
// restores every plane's committed.bandIndex.
void EmitBandsUpTo(OutputContext& context, int32_t limit) noexcept;

// The limit up to which committed bands go out (or are emptied) when a line
// of band `band` arrives: the bands of the ring from plane 0's
// committed.bandIndex on, but none at or beyond `band`.
int32_t CommittedBandLimit(const OutputContext& context, int32_t band) noexcept;

// Upper bound of the command blocks one EmitBand can take (skip commands for
// the pending skip, and the plane-set command); its chunks add one per plane.
int32_t EmitBandCommands(const OutputContext& context) noexcept;

}  // namespace inkband
