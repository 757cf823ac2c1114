/*
 * Builds an output context in stages and takes it apart again. The handle receives the context
 * only after the last allocation has succeeded, so the caller gets a complete context or null.
 * Closing also releases page resources and spare command blocks, which opening does not set up
 * itself.
 */
#include "interface/context_lifetime.h"

#include "core/output_block.h"
#include "core/page_resources.h"
#include "encode/kernel_table.h"
#include "interface/call_order.h"
#include "platform/cpu_features.h"
#include "platform/memory.h"
#include "stream/chunk_list.h"

namespace inkband {

int16_t OpenContext(OutputContext** handle) noexcept {
    if (handle == nullptr) return OUTPUT_STATUS_OPEN_FAILED;
    *handle = nullptr;
    // In this order: the context, the chunk pool (record, list, slots), the
    // first command block's buffer, the call-order record. On a failure
    // everything is released in reverse.
    OutputContext* context = AllocateRecords<OutputContext>(1);
    if (context == nullptr) return OUTPUT_STATUS_OPEN_FAILED;
    context->chunkPool = CreateChunkPool();
    if (context->chunkPool != nullptr && GiveBuffer(context->commandBlock, kCommandBlockBytes)) {
        context->sequence = AllocateRecords<SequenceState>(1);
        if (context->sequence != nullptr) {
            StartSequence(*context->sequence);
            // Stores the address of a table row that the context does not own, so CloseContext
            // leaves it alone.
            context->speed.kernels = &FastestKernels(DetectCpuFeatures());
            *handle = context;
            return OUTPUT_STATUS_OPENED;
        }
    }
    // No sequence to release here: this point is reached only before or at its failed allocation.
    ReleaseAndClear(context->commandBlock.base);
    DestroyChunkPool(context->chunkPool);
    Release(context);
    return OUTPUT_STATUS_OPEN_FAILED;
}

void CloseContext(OutputContext* context) noexcept {
    if (context == nullptr) return;
    ReleaseAndClear(context->sequence);
    ReleasePageResources(*context);
    FreeBlockChain(context->commandBlock);
    FreeSpareBlocks(context->spareCommandBlocks);
    DestroyChunkPool(context->chunkPool);
    // Last, because the calls above still read the context's fields.
    Release(context);
}

}  // namespace inkband
