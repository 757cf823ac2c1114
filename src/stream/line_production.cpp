#include "stream/line_production.h"

namespace inkband {

int16_t ProduceLine(OutputContext&, const RasterLine*, ChunkList**) noexcept { return OUTPUT_STATUS_BAD_ARGUMENT; }

}  // namespace inkband
