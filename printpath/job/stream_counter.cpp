#include "printpath/job/stream_counter.h"

namespace inkband::printpath {

namespace {

// Command introducers: ESC ( and a letter.
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kOpen = 0x28;
constexpr unsigned char kBand = 0x46;        // 'F', a band command
constexpr unsigned char kRasterSkip = 0x65;  // 'e', a raster skip: 2-byte count, high byte first, at 5

}  // namespace

void CountChunk(const unsigned char* data, std::size_t length, StreamCounts& counts) {
    counts.bytes += length;
    ++counts.chunks;
    if (length < 3 || data[0] != kEscape || data[1] != kOpen) return;
    if (data[2] == kBand) {
        ++counts.bandCommands;
    } else if (data[2] == kRasterSkip && length >= 7) {
        counts.bandsSkipped += data[5] << 8 | data[6];
    }
}

}  // namespace inkband::printpath
