/*
 * Turns finished bands into chunks, folding blank bands into a skip count. FillBand completes a
 * partly written band so that EmitBand can judge whether it is blank. EmitBand reports no failure,
 * so the blocks and chunks that EmitNeed counts must be reserved beforehand. The skip count and
 * last plane set carry over between bands in the context.
 */
#include "stream/band_emission.h"

#include "core/band_block.h"
#include "core/band_place.h"
#include "core/output_block.h"
#include "encode/line_record.h"
#include "stream/chunk_list.h"
#include "stream/output_need.h"
#include "stream/commands.h"

namespace inkband {

namespace {

// A body of one byte per line, 16 for a 16-line band, counts as blank, as does an empty one. The
// test needs a completed band.
bool IsBlankBand(const OutputBlock& block, int16_t linesPerBand) noexcept {
    const uint16_t body = BandBodyLength(block);
    return body == 0 || body == static_cast<uint16_t>(linesPerBand);
}

bool Selected(int16_t code, int plane, const PlaneLayout& layout) noexcept {
    switch (code) {
        case kPlaneSetK: return plane == layout.bigK;
        case kPlaneSetSmallK: return plane == layout.smallK;
        case kPlaneSetBothK: return plane == layout.bigK || plane == layout.smallK;
        case kPlaneSetFull: return true;
        default: return false;
    }
}

}  // namespace

void FillBand(OutputContext& context) noexcept {
    for (int i = 0; i < context.planeCount; ++i) {
        PlaneState& plane = context.planes[i];
        const int32_t owed = LinesAfter(context.linesPerBand, plane.committed.lineInBand);
        if (owed <= 0) continue;
        AppendBlankRecords(BandBlockFor(context, i, plane.committed.bandIndex), owed);
        // Marks the band complete, so a repeated call appends nothing.
        plane.committed.lineInBand = LastLineInBand(context.linesPerBand);
    }
}

void EmitBand(OutputContext& context, int32_t band) noexcept {
    const PlaneLayout& layout = LayoutOf(context);
    int16_t code = kPlaneSetNone;
    for (int i = 0; i < context.planeCount; ++i) {
        OutputBlock& block = BandBlockFor(context, i, band);
        if (IsBlankBand(block, context.linesPerBand)) {
            // If another plane makes the set full, this block is still sent, as an empty band
            // command.
            EmptyBandBlock(block);
        } else if (i == layout.bigK) {
            if (code == kPlaneSetNone) code = kPlaneSetK;
            else if (code == kPlaneSetSmallK) code = kPlaneSetBothK;
        } else if (i == layout.smallK) {
            if (code == kPlaneSetNone) code = kPlaneSetSmallK;
            else if (code == kPlaneSetK) code = kPlaneSetBothK;
        } else {
            // Final for this band: the K branches above never lower a full set.
            code = kPlaneSetFull;
        }
    }
    if (code == kPlaneSetNone) {
        ++context.pendingSkip;
        return;
    }
    // The skip must precede this band's data, or the band would print too high.
    if (context.pendingSkip > 0) {
        EmitRasterSkip(context, context.pendingSkip);
        context.pendingSkip = 0;
    }
    if (code != context.lastPlaneSet) {
        OutputBlock& block = TakeCommandBlock(context);
        WritePlaneSet(code, context.planeLayout, block);
        AppendChunk(*context.chunkPool, block);
    }
    context.lastPlaneSet = code;
    for (int i = 0; i < context.planeCount; ++i) {
        if (Selected(code, i, layout)) AppendChunk(*context.chunkPool, BandBlockFor(context, i, band));
    }
}

void EmitBandsUpTo(OutputContext& context, int32_t first, int32_t limit) noexcept {
    if (context.planeCount == 0) return;  // no page: no band to send or count
    for (int32_t band = first; band < limit; ++band) EmitBand(context, band);
}

OutputNeed EmitNeed(const OutputContext& context, int32_t bands) noexcept {
    if (bands <= 0) return {};
    // Worst case: all earlier bands are blank and raise the skip. With no pending skip, 2 bands
    // and 4 planes, this gives 2 * (1 + 1) = 4 commands and 4 + 8 = 12 chunks.
    const int32_t commands = bands * (RasterSkipCommands(context.pendingSkip + bands - 1) + 1);
    return {commands, commands + bands * context.planeCount};
}

}  // namespace inkband
