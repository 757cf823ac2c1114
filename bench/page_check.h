// The check made before anything is timed: the module's stream, decoded by
// the project's stream decoder, must hold exactly the planes it was given
// (3-level planes packed five pixels to a byte, ten-plane entries through
// their level-to-code tables, worked out here a pixel at a time from the
// caller's view of the entry).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "page_generator.h"

namespace inkband::bench {

// Empty when `stream` decodes, obeys the wire format and carries `page`;
// else the first difference.
std::string CheckStream(const Page& page, const std::vector<unsigned char>& stream);

}  // namespace inkband::bench
