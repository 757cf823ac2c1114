// Page start: the page's setup (setup/page_setup.h), then what the checks of
// its lines can skip, which takes the line records' bounds (encode).
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Sets up a page from `settings` as SetUpPage does, with its statuses; once
// the page is set up, notes whether every line the caller can send fits its
// blocks (EveryLineFits), so that the lines skip the fit check. A refused
// call changes nothing.
int16_t StartPage(OutputContext& context, const JobSettings& settings) noexcept;

}  // namespace inkband
