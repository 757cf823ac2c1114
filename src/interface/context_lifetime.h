// Creating and destroying an output context.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Allocates a context with its chunk pool, first command block and call-order
// record, and stores it in *handle: 512, or -32256 with nothing allocated.
// The context runs the fastest kernels the processor has, picked here once.
int16_t OpenContext(OutputContext** handle) noexcept;

// Releases the context and everything it owns; null is ignored.
void CloseContext(OutputContext* context) noexcept;

}  // namespace inkband
