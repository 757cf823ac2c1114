// Page end: a flush (standard job, or the end of a form-feed job) or a form
// feed.
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

int16_t FlushPage(OutputContext& context, ChunkList** chunks) noexcept;
int16_t FormFeedPage(OutputContext& context, ChunkList** chunks, int32_t pageLines) noexcept;

}  // namespace inkband
