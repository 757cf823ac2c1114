// The pixel bytes of a caller's plane line, made from its request: a
// constant, pixels of the plane's levels, any bits, the input's own bytes or
// runs of levels, all from the request's seed.
#pragma once

#include <cstddef>

#include "kit/mode_catalog.h"
#include "line_request.h"

namespace inkband::fuzz {

// Fills the `size` bytes of a plane of format `plane` as `request` says
// (PixelFill); kZeros, kNullData and kSharedBuffer leave them as they are.
void FillPixels(unsigned char* bytes, std::size_t size, const PlaneRequest& request, const kit::InputPlane& plane);

}  // namespace inkband::fuzz
