// Completion: the caller has sent the chunks of the last producing call, so
// the blocks they point into may be reused.
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

// After the call-order check: finishes what the last producing call left and
// advances the call order.
int16_t CompleteCall(OutputContext& context) noexcept;

}  // namespace inkband
