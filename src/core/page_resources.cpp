/*
 * Tests for a page's buffers through plane 0 alone, and frees them together with the speed hints
 * that describe them.
 */
#include "core/page_resources.h"

#include "core/output_block.h"
#include "platform/memory.h"

namespace inkband {

bool HasPageResources(const OutputContext& context) noexcept {
    // The release below leaves both counts as they are, so after it only the base pointer can make
    // this false.
    return context.planeBlockCount > 0 && context.planeCount > 0 && context.planes[0].bandBlock.base != nullptr;
}

void ReleasePageResources(OutputContext& context) noexcept {
    context.speed.everyLineFits = 0;
    context.speed.prefetchLines = 0;
    for (int i = 0; i < kMaxPlanes; ++i) FreeBlockChain(context.planes[i].bandBlock);
    for (int i = 0; i < kMaxPlanes; ++i) {
        ReleaseAndClear(context.staging[i].base);
        context.staging[i].cursor = nullptr;
        context.staging[i].used = 0;
        ReleaseAndClear(context.lineBuffers[i]);
        // An extent kept past its buffer would let the ten-plane split skip clearing bytes of the
        // next one.
        context.speed.lineBufferExtent[i] = BufferExtent{0, 0, false};
    }
}

}  // namespace inkband
