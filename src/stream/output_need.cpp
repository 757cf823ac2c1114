#include "stream/output_need.h"

#include "core/output_block.h"
#include "stream/chunk_list.h"

namespace inkband {

bool ReserveOutput(OutputContext& context, OutputNeed need) noexcept {
    return ReserveEmptyBlocks(context.commandBlock, need.commands) && ReserveChunks(*context.chunkPool, need.chunks);
}

}  // namespace inkband
