// The size a PNG or JPEG image's header claims, read by its own library
// from memory. Opening an image source costs work in proportion to the
// image for some (an interlaced PNG is read whole, a JPEG of several scans
// is taken in whole), so the image input target weighs an image by its
// header before a source opens it.
#pragma once

#include <cstdint>
#include <span>

namespace inkband::fuzz {

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// False when the library cannot read the header (the source then fails on
// it as soon).
bool PngHeaderSize(std::span<const unsigned char> bytes, ImageSize& size);
bool JpegHeaderSize(std::span<const unsigned char> bytes, ImageSize& size);

}  // namespace inkband::fuzz
