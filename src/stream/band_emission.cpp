#include "stream/band_emission.h"

#include "encode/line_record.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "stream/output_block.h"

namespace inkband {

namespace {

bool IsBlankBand(const OutputBlock& block, int16_t linesPerBand) noexcept {
    const uint16_t body = BandBodyLength(block);
    return body == 0 || body == static_cast<uint16_t>(linesPerBand);
}

bool Selected(int16_t code, int plane, KPlanes k) noexcept {
    switch (code) {
        case kPlaneSetK: return plane == k.bigK;
        case kPlaneSetSmallK: return plane == k.smallK;
        case kPlaneSetBothK: return plane == k.bigK || plane == k.smallK;
        case kPlaneSetFull: return true;
        default: return false;
    }
}

}  // namespace

KPlanes KPlanesOf(int16_t planeLayout) noexcept {
    switch (planeLayout) {
        case 1: return {3, -1};
        case 2: return {0, -1};
        case 3: return {-1, 3};
        case 4: return {3, 4};
        case 5: return {-1, 3};
        case 6: return {-1, 3};
        default: return {-1, -1};
    }
}

void FillBand(OutputContext& context) noexcept {
    for (int i = 0; i < context.planeCount; ++i) {
        PlaneState& plane = context.planes[i];
        const int32_t owed = context.linesPerBand - 1 - plane.committed.lineInBand;
        if (owed <= 0) continue;
        AppendBlankRecords(BandBlockFor(context, i, plane.committed.bandIndex), owed);
        plane.committed.lineInBand = static_cast<int16_t>(context.linesPerBand - 1);
    }
}

void EmitBand(OutputContext& context) noexcept {
    const KPlanes k = KPlanesOf(context.planeLayout);
    int16_t code = kPlaneSetNone;
    for (int i = 0; i < context.planeCount; ++i) {
        OutputBlock& block = BandBlockFor(context, i, context.planes[i].committed.bandIndex);
        if (IsBlankBand(block, context.linesPerBand)) {
            EmptyBandBlock(block);
        } else if (i == k.bigK) {
            if (code == kPlaneSetNone) code = kPlaneSetK;
            else if (code == kPlaneSetSmallK) code = kPlaneSetBothK;
        } else if (i == k.smallK) {
            if (code == kPlaneSetNone) code = kPlaneSetSmallK;
            else if (code == kPlaneSetK) code = kPlaneSetBothK;
        } else {
            code = kPlaneSetFull;
        }
    }
    if (code == kPlaneSetNone) {
        ++context.pendingSkip;
        return;
    }
    if (context.pendingSkip > 0) {
        EmitRasterSkip(context, context.pendingSkip);
        context.pendingSkip = 0;
    }
    if (code != context.lastPlaneSet) {
        OutputBlock* block = FindEmptyBlock(context.commandBlock);
        if (block != nullptr) {  // reserved by the caller
            WritePlaneSet(code, context.planeLayout, *block);
            AppendChunk(*context.chunkPool, *block);
        }
    }
    context.lastPlaneSet = code;
    for (int i = 0; i < context.planeCount; ++i) {
        if (Selected(code, i, k)) {
            AppendChunk(*context.chunkPool, BandBlockFor(context, i, context.planes[i].committed.bandIndex));
        }
    }
}

void EmitBandsUpTo(OutputContext& context, int32_t limit) noexcept {
    if (context.planeCount == 0) return;
    const int32_t first = context.planes[0].committed.bandIndex;
    while (context.planes[0].committed.bandIndex < limit) {
        EmitBand(context);
        for (int i = 0; i < context.planeCount; ++i) ++context.planes[i].committed.bandIndex;
    }
    for (int i = 0; i < context.planeCount; ++i) context.planes[i].committed.bandIndex = first;
}

int32_t CommittedBandLimit(const OutputContext& context, int32_t band) noexcept {
    const int32_t ringEnd = context.planes[0].committed.bandIndex + context.planeBlockCount;
    return ringEnd < band ? ringEnd : band;
}

int32_t EmitBandCommands(const OutputContext& context) noexcept {
    return RasterSkipCommands(context.pendingSkip) + 1;
}

}  // namespace inkband
