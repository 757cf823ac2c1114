// Page setup: the planes, bit depths and buffers of one page.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

// Line buffer bytes for a plane of shift s: ceil(lineWidth * (8 >> s) / 8),
// plus one spare byte.
constexpr int32_t LineBufferBytes(int shift, int32_t lineWidth) noexcept {
    return ((8 >> shift) * lineWidth + 7) / 8 + 1;
}

// Sets up a page from `settings`: 0; -128 for a record that would break the
// job (no mode, another job kind, a negative width, a later form-feed page
// that does not fit the kept buffers, an unsupported bit depth); -108 when
// memory runs out. A refused call changes nothing.
int16_t SetUpPage(OutputContext& context, const JobSettings& settings) noexcept;

}  // namespace inkband
