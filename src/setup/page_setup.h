// Page setup: the planes, bit depths and buffers of one page.
#pragma once

#include <cstdint>

#include "interface/output_context.h"

namespace inkband {

// Output and input plane counts by plane layout 0..6.
inline constexpr int16_t kPlaneCountByLayout[7] = {0, 4, 1, 4, 5, 5, 10};
inline constexpr int16_t kInputPlaneCountByLayout[7] = {0, 4, 1, 4, 5, 5, 5};

// Line buffer bytes for a plane of shift s: ceil(lineWidth * (8 >> s) / 8),
// plus one spare byte.
constexpr int32_t LineBufferBytes(int shift, int32_t lineWidth) noexcept {
    return ((8 >> shift) * lineWidth + 7) / 8 + 1;
}

// Sets up a page from `settings` after the call-order check passed, and
// advances the call order on success. -128 for a record that would break the
// job, -108 when memory runs out; a refused call changes nothing.
int16_t SetUpPage(OutputContext& context, const JobSettings& settings) noexcept;

// Releases every plane's band chain, staging buffer and line buffer.
void ReleasePageResources(OutputContext& context) noexcept;

// True while the page buffers of the job exist.
bool HasPageResources(const OutputContext& context) noexcept;

}  // namespace inkband
