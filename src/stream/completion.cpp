#include "stream/completion.h"

namespace inkband {

int16_t CompleteCall(OutputContext&) noexcept { return OUTPUT_STATUS_BAD_ARGUMENT; }

}  // namespace inkband
