/*
 * Writes the header that opens a band command, picks the block of a plane's chain that serves a
 * given band, and tests whether a page's blocks have room for the worst possible band.
 */
#include "core/band_block.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/output_block.h"
#include "core/wire_format.h"

namespace inkband {

void StartBandBlock(OutputBlock& block) noexcept {
    std::memcpy(block.base, kBandHeader, kBandHeaderBytes);
    block.cursor = block.base + kBandHeaderBytes;
}

OutputBlock& BandBlockInRing(OutputContext& context, int plane, int32_t bandIndex) noexcept {
    const int32_t blocks = context.planeBlockCount > 0 ? context.planeBlockCount : 1;
    // The remainder takes the sign of bandIndex: with 3 blocks, band -1 gives -1, which the next
    // line moves to position 2.
    int32_t position = bandIndex % blocks;
    if (position < 0) position += blocks;
    return ChainBlock(context.planes[plane].bandBlock, position);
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
    // With every input plane at shift 3, a line has at most 4,096 bytes and a bound of 4,163, so 8
    // lines need 33,304 bytes plus the header.
    const int32_t need = kBandHeaderBytes + context.linesPerBand * worst;
    for (int i = 0; i < context.planeCount && i < kMaxPlanes; ++i) {
        if (context.staging[i].base == nullptr || context.staging[i].capacity < need) return false;
        for (const OutputBlock* block = &context.planes[i].bandBlock; block != nullptr; block = block->next) {
            if (block->base == nullptr || block->capacity < need) return false;
        }
    }
    return true;
}

}  // namespace inkband
