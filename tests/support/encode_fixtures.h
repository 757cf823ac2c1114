// Fixtures for the line encoding tests: caller buffers that end flush with
// their allocation, band blocks, zeroed contexts and pixel packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interface/output_context.h"

namespace inkband::fixtures {

// Bytes allocated to exactly their size, so that the last byte ends the
// allocation: in the sanitizer build an access one byte past it fails.
class TailBuffer {
public:
    explicit TailBuffer(std::size_t size);
    explicit TailBuffer(const std::vector<unsigned char>& bytes);

    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    unsigned char& operator[](std::size_t index) { return bytes_[index]; }
    std::vector<unsigned char> Bytes() const;

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_;
};

// A band block over a TailBuffer of `capacity` bytes, holding the empty
// band header 1B 28 46 00 00 with the cursor behind it.
struct BandBlockFixture {
    explicit BandBlockFixture(int32_t capacity);

    TailBuffer buffer;
    OutputBlock block{};
};

// Bytes 3 and 4 of a band block, little-endian.
int32_t HeaderLength(const OutputBlock& block);
// Bytes written behind the band header: cursor - base - 5.
int32_t BodyBytes(const OutputBlock& block);
std::vector<unsigned char> Body(const OutputBlock& block);

// A zero-filled context.
std::unique_ptr<OutputContext> MakeContext();

// Packs pixel values at `bits` bits per pixel, first pixel in the top bits
// of byte 0; the last byte is padded with zero pixels.
std::vector<unsigned char> PackPixels(const std::vector<int>& pixels, int bits);

// Value of pixel `index` of packed bytes.
int PixelAt(const unsigned char* bytes, int32_t index, int bits);

// "1B 28 46" for failure messages.
std::string ToHex(const std::vector<unsigned char>& bytes);

}  // namespace inkband::fixtures
