// Fixtures for the line encoding tests: caller buffers that sit flush against
// a guard page, band blocks, zeroed contexts and pixel packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/output_context.h"
#include "encode/kernel_set.h"
#include "support/guarded_buffer.h"

namespace inkband::fixtures {

using test::Guard;

// Bytes with an inaccessible page right after the last one (or, with
// Guard::kBefore, right before the first), so that an access one byte
// outside faults in every build, under wine too.
class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t size, Guard guard = Guard::kAfter);
    explicit GuardedBytes(const std::vector<unsigned char>& bytes, Guard guard = Guard::kAfter);
    ~GuardedBytes();
    GuardedBytes(GuardedBytes&& other) noexcept;
    GuardedBytes& operator=(GuardedBytes&&) = delete;
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    unsigned char* data() { return buffer_.bytes; }
    const unsigned char* data() const { return buffer_.bytes; }
    std::size_t size() const { return buffer_.size; }
    unsigned char& operator[](std::size_t index) { return buffer_.bytes[index]; }
    std::vector<unsigned char> Bytes() const;

private:
    test::GuardedBuffer buffer_;
};

// A band block over GuardedBytes of `capacity` bytes, holding the empty
// band header 1B 28 46 00 00 with the cursor behind it.
struct BandBlockFixture {
    explicit BandBlockFixture(int32_t capacity);

    GuardedBytes buffer;
    OutputBlock block{};
};

// Bytes 3 and 4 of a band block, little-endian.
int32_t HeaderLength(const OutputBlock& block);
// Bytes written behind the band header: cursor - base - 5.
int32_t BodyBytes(const OutputBlock& block);
std::vector<unsigned char> Body(const OutputBlock& block);

// A zero-filled context running the plain kernels.
std::unique_ptr<OutputContext> MakeContext();

// Every row of the kernel table this processor runs, in the table's order:
// the plain row first.
std::vector<const KernelSet*> KernelRows();

// The rows of KernelRows() whose member `kernel` differs from every earlier
// row's, the plain row first: each kernel of that kind once.
template <typename Kernel>
std::vector<const KernelSet*> RowsWithDistinct(Kernel KernelSet::*kernel) {
    std::vector<const KernelSet*> rows;
    for (const KernelSet* row : KernelRows()) {
        bool seen = false;
        for (const KernelSet* earlier : rows) seen = seen || earlier->*kernel == row->*kernel;
        if (!seen) rows.push_back(row);
    }
    return rows;
}

// Packs pixel values at `bits` bits per pixel, first pixel in the top bits
// of byte 0; the last byte is padded with zero pixels.
std::vector<unsigned char> PackPixels(const std::vector<int>& pixels, int bits);

// Value of pixel `index` of packed bytes.
int PixelAt(const unsigned char* bytes, int32_t index, int bits);

// "1B 28 46" for failure messages.
std::string ToHex(const std::vector<unsigned char>& bytes);

}  // namespace inkband::fixtures
