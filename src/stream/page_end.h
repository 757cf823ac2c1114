// Page end: a flush (standard job, or the end of a form-feed job) or a form
// feed. Both hand their chunks out through `chunks` (not null).
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Ends a standard job's page (its last band, after a job header when none
// went out), or a form-feed job: 0, or -108 when memory runs out.
int16_t FlushPage(OutputContext& context, ChunkList** chunks) noexcept;

// Ends a form-feed job's page of `pageLines` lines: the job header and the
// page's last band if it lies wholly within the page. 0, or -108.
int16_t FormFeedPage(OutputContext& context, ChunkList** chunks, int32_t pageLines) noexcept;

}  // namespace inkband
