// Counts what a printer stream holds as its chunks pass, for a summary: a
// chunk is always one whole command (or a plane's whole band command), so
// its first bytes say which, read with the stream decoder's command bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkband::printpath {

struct StreamCounts {
    uint64_t bytes = 0;
    int64_t chunks = 0;
    int64_t bandCommands = 0;  // one per plane and band sent
    int64_t bandsSkipped = 0;  // the raster skips' band counts added up
};

// Adds one chunk to `counts`.
void CountChunk(const unsigned char* data, std::size_t length, StreamCounts& counts);

}  // namespace inkband::printpath
