// Completion: the caller has sent the chunks of the last producing call, so
// the blocks they point into may be reused.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Finishes what the last producing call left: commits its line, moves a
// staged band start into its band block, empties the bands that were sent,
// or releases the page buffers after a flush; then trims the command chain.
// Cannot fail: returns 0.
int16_t CompleteCall(OutputContext& context) noexcept;

}  // namespace inkband
