// The settings check of a job: once, right after the context is opened.
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

// Checks `settings` of `settingsSize` bytes against the mode table and
// decides whether the job runs in form-feed mode; advances the call order
// on success. The context is not null.
int16_t CheckJobSettings(OutputContext& context, const JobSettings* settings, int16_t settingsSize) noexcept;

}  // namespace inkband
