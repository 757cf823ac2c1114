// The image input fuzz target's input (image_input_target.cpp has the
// format): reading it, and writing it for the seeds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "printpath/stages/halftone.h"

namespace inkband::fuzz {

struct ImageInput {
    unsigned entry = 0;  // catalog index; 14 and 15 select no mode
    bool formFeed = false;
    printpath::Halftone halftone = printpath::Halftone::kErrorDiffusion;
    bool fit = true;    // false: actual size
    bool turn = true;   // false: never turned to the paper's orientation
    uint32_t dpi = 36;  // the page's resolution: 36 to 1056, in steps of 4
    uint32_t pageWidth = 2;   // 2 to 512 pixels, even
    uint32_t pageHeight = 2;
    std::span<const uint8_t> image;  // the image file, whatever it holds
};

inline constexpr std::size_t kImageInputHeader = 4;

inline ImageInput ReadImageInput(const uint8_t* data, std::size_t size) {
    ImageInput input;
    const auto byte = [&](std::size_t i) { return i < size ? unsigned{data[i]} : 0u; };
    const unsigned request = byte(0);
    input.entry = request & 0x0F;
    input.formFeed = (request & 0x10) != 0;
    input.halftone = (request & 0x20) != 0 ? printpath::Halftone::kOrderedDither : printpath::Halftone::kErrorDiffusion;
    input.fit = (request & 0x40) == 0;
    input.turn = (request & 0x80) == 0;
    input.dpi = 36 + 4 * byte(1);
    input.pageWidth = 2 + 2 * byte(2);
    input.pageHeight = 2 + 2 * byte(3);
    if (size > kImageInputHeader) input.image = {data + kImageInputHeader, size - kImageInputHeader};
    return input;
}

// The bytes of `input` (its dpi and page size rounded down to what the
// input can say).
inline std::vector<uint8_t> WriteImageInput(const ImageInput& input) {
    const auto step = [](uint32_t value, uint32_t base, uint32_t per) {
        return static_cast<uint8_t>(value <= base ? 0u : std::min<uint32_t>((value - base) / per, 255u));
    };
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>((input.entry & 0x0F) | (input.formFeed ? 0x10 : 0) |
                                         (input.halftone == printpath::Halftone::kOrderedDither ? 0x20 : 0) |
                                         (input.fit ? 0 : 0x40) | (input.turn ? 0 : 0x80)));
    bytes.push_back(step(input.dpi, 36, 4));
    bytes.push_back(step(input.pageWidth, 2, 2));
    bytes.push_back(step(input.pageHeight, 2, 2));
    bytes.insert(bytes.end(), input.image.begin(), input.image.end());
    return bytes;
}

}  // namespace inkband::fuzz
