/*
 * Reserves the command blocks first and the chunk slots only if that succeeded, then hands the
 * blocks out in chain order.
 */
#include "stream/output_need.h"

#include "core/output_block.h"
#include "stream/chunk_list.h"

namespace inkband {

bool ReserveCommandsAndChunks(OutputContext& context, OutputNeed need) noexcept {
    return ReserveEmptyBlocks(context.commandBlock, need.commands, &context.spareCommandBlocks) &&
           ReserveChunks(*context.chunkPool, need.chunks);
}

OutputBlock& TakeCommandBlock(OutputContext& context) noexcept {
    // A null cursor starts at the head of the chain, where ReserveOutput sets it.
    if (context.commandTake == nullptr) context.commandTake = &context.commandBlock;
    return TakeReservedBlockFrom(context.commandTake);
}

}  // namespace inkband
