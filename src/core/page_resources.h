// The buffers of a page: every output plane's band chain, staging block and
// line buffer. Page setup makes them; the completion after a flush and the
// closing of the context release them.
#pragma once

#include "core/output_context.h"

namespace inkband {

// True while the job's page buffers exist.
bool HasPageResources(const OutputContext& context) noexcept;

// Releases every plane's band chain, staging buffer and line buffer, all ten
// planes whatever the plane count; null pointers are skipped.
void ReleasePageResources(OutputContext& context) noexcept;

}  // namespace inkband
