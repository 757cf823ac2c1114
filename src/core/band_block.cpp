/*
 * Starts a band command by copying the constant header into its block, and picks a band's block
 * from its plane's ring.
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
    int32_t position = bandIndex % blocks;
    // The remainder keeps the sign of bandIndex: band -1 with 4 blocks gives -1, which becomes
    // block 3.
    if (position < 0) position += blocks;
    return ChainBlock(context.planes[plane].bandBlock, position);
}

}  // namespace inkband
