// The raster input fuzz target's input (raster_input_target.cpp has the
// format): reading it, and writing it for the seeds.
#pragma once

#include <cups/raster.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "printpath/stages/halftone.h"

namespace inkband::fuzz {

// The sync words that byte 1 chooses, in its order.
enum class RasterSync : uint8_t { kV3, kV1, kV2, kV3TurnedRound, kV1TurnedRound, kPwg, kApple, kOwn };
inline constexpr unsigned kRasterSyncs = 8;

struct RasterInput {
    unsigned entry = 0;  // catalog index; 14 and 15 select no mode
    bool formFeed = false;
    printpath::Halftone halftone = printpath::Halftone::kErrorDiffusion;
    int copies = 1;
    std::vector<unsigned char> raster;  // sync word and all
};

// The bytes of a sync word as a raster file holds them.
inline std::vector<unsigned char> SyncBytes(RasterSync sync) {
    const auto word = [](uint32_t value) {
        std::vector<unsigned char> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    switch (sync) {
        case RasterSync::kV3: return word(CUPS_RASTER_SYNC);
        case RasterSync::kV1: return word(CUPS_RASTER_SYNCv1);
        case RasterSync::kV2: return word(CUPS_RASTER_SYNCv2);
        case RasterSync::kV3TurnedRound: return word(CUPS_RASTER_REVSYNC);
        case RasterSync::kV1TurnedRound: return word(CUPS_RASTER_REVSYNCv1);
        case RasterSync::kPwg: return word(CUPS_RASTER_REVSYNCv2);
        case RasterSync::kApple: return {'U', 'N', 'I', 'R', 'A', 'S', 'T', 0};
        case RasterSync::kOwn: return {};
    }
    return {};
}

inline RasterInput ReadRasterInput(const uint8_t* data, std::size_t size) {
    RasterInput input;
    const unsigned request = size > 0 ? data[0] : 0u;
    input.entry = request & 0x0F;
    input.formFeed = (request & 0x10) != 0;
    input.halftone = (request & 0x20) != 0 ? printpath::Halftone::kOrderedDither : printpath::Halftone::kErrorDiffusion;
    input.copies = static_cast<int>(request >> 6) + 1;
    const unsigned sync = size > 1 ? data[1] % kRasterSyncs : 0u;
    input.raster = SyncBytes(static_cast<RasterSync>(sync));
    if (size > 2) input.raster.insert(input.raster.end(), data + 2, data + size);
    return input;
}

// An input for `raster`, a whole raster file whose sync word is `sync`'s
// (left out of the input unless kOwn).
inline std::vector<uint8_t> WriteRasterInput(unsigned entry, bool formFeed, bool dither, int copies, RasterSync sync,
                                             const std::vector<unsigned char>& raster) {
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>((entry & 0x0F) | (formFeed ? 0x10 : 0) | (dither ? 0x20 : 0) |
                                         ((static_cast<unsigned>(copies - 1) & 3) << 6)));
    bytes.push_back(static_cast<uint8_t>(sync));
    const std::size_t syncLength = SyncBytes(sync).size();
    if (raster.size() > syncLength) bytes.insert(bytes.end(), raster.begin() + static_cast<std::ptrdiff_t>(syncLength), raster.end());
    return bytes;
}

}  // namespace inkband::fuzz
