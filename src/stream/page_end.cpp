#include "stream/page_end.h"

namespace inkband {

int16_t FlushPage(OutputContext&, ChunkList**) noexcept { return OUTPUT_STATUS_BAD_ARGUMENT; }
int16_t FormFeedPage(OutputContext&, ChunkList**, int32_t) noexcept { return OUTPUT_STATUS_BAD_ARGUMENT; }

}  // namespace inkband
