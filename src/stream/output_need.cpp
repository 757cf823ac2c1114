#include "stream/output_need.h"

#include "core/output_block.h"
#include "stream/chunk_list.h"

namespace inkband {

bool ReserveOutput(OutputContext& context, OutputNeed need) noexcept {
    context.commandTake = &context.commandBlock;
    if (need.commands <= 0 && need.chunks <= 0) return true;  // most lines add no chunk
    return ReserveEmptyBlocks(context.commandBlock, need.commands, &context.spareCommandBlocks) &&
           ReserveChunks(*context.chunkPool, need.chunks);
}

OutputBlock& TakeCommandBlock(OutputContext& context) noexcept {
    if (context.commandTake == nullptr) context.commandTake = &context.commandBlock;
    return TakeReservedBlockFrom(context.commandTake);
}

}  // namespace inkband
