// The settings check of a job: once, right after the context is opened.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Whether `settings` ask for a form-feed job (formFeedFlag 1). The flag is
// read only when the declared record reaches that far.
bool FormFeedRequested(const JobSettings& settings, int16_t settingsSize) noexcept;

// Checks `settings` of `settingsSize` bytes against the mode table and sets
// the job kind: 0, or -128 for a record of the wrong size or settings that
// select no mode. The job kind is set before the mode is checked and stays
// when the record is refused for selecting no mode.
int16_t CheckJobSettings(OutputContext& context, const JobSettings& settings, int16_t settingsSize) noexcept;

}  // namespace inkband
