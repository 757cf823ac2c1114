/*
 * Tallies each chunk's size, and recognises band and raster skip commands by their first three
 * bytes.
 */
#include "printpath/job/stream_counter.h"

#include "decoder/command_bytes.h"

namespace inkband::printpath {

void CountChunk(const unsigned char* data, std::size_t length, StreamCounts& counts) {
    counts.bytes += length;
    ++counts.chunks;
    if (length < 3 || data[0] != decoder::kEsc || data[1] != decoder::kOpen) return;
    if (data[2] == decoder::kBand) {
        ++counts.bandCommands;
    } else if (data[2] == decoder::kRasterSkip && length >= decoder::kRasterSkipCountOffset + 2) {
        // The count is two bytes, high byte first: 0x01 0x02 adds 258 bands.
        counts.bandsSkipped += data[decoder::kRasterSkipCountOffset] << 8 | data[decoder::kRasterSkipCountOffset + 1];
    }
}

}  // namespace inkband::printpath
