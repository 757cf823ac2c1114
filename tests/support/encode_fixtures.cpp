#include "support/encode_fixtures.h"

#include <cstring>

#include "core/band_block.h"
#include "encode/kernel_table.h"
#include "platform/cpu_features.h"

namespace inkband::fixtures {

GuardedBytes::GuardedBytes(std::size_t size, Guard guard) : buffer_(test::AllocateGuarded(nullptr, size, guard)) {}

GuardedBytes::GuardedBytes(const std::vector<unsigned char>& bytes, Guard guard)
    : buffer_(test::AllocateGuarded(bytes.data(), bytes.size(), guard)) {}

GuardedBytes::~GuardedBytes() { test::ReleaseGuarded(buffer_); }

// The source is emptied, or both destructors would release the same buffer.
GuardedBytes::GuardedBytes(GuardedBytes&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = {}; }

std::vector<unsigned char> GuardedBytes::Bytes() const { return {buffer_.bytes, buffer_.bytes + buffer_.size}; }

// The block points into the vector, so it is valid only while the vector lives and is not resized.
BandBlockFixture::BandBlockFixture(int32_t capacity) : buffer(static_cast<std::size_t>(capacity)) {
    block.base = buffer.data();
    block.capacity = capacity;
    StartBandBlock(block);
}

// The length is stored low byte first: bytes 0x34, 0x12 give 0x1234.
int32_t HeaderLength(const OutputBlock& block) { return block.base[3] | (block.base[4] << 8); }

// Five header bytes precede the body, so a cursor 12 bytes past the base means 7 body bytes.
int32_t BodyBytes(const OutputBlock& block) { return static_cast<int32_t>(block.cursor - block.base) - 5; }

std::vector<unsigned char> Body(const OutputBlock& block) { return {block.base + 5, block.cursor}; }

std::unique_ptr<OutputContext> MakeContext() {
    auto context = std::make_unique<OutputContext>();
    context->speed.kernels = &kPlainKernels;
    return context;
}

std::vector<const KernelSet*> KernelRows() {
    const CpuFeatures cpu = DetectCpuFeatures();
    std::vector<const KernelSet*> rows;
    for (const KernelSet& row : kKernelTable) {
        if (Runs(cpu, row)) rows.push_back(&row);
    }
    return rows;
}

// Works for 1, 2, 4 or 8 bits. At 2 bits the pixels 1, 2, 3, 0 become 01 10 11 00, or 0x6C; a
// fifth pixel starts a second byte, whose unused low bits stay 0. Values too large are cut to
// their low bits.
std::vector<unsigned char> PackPixels(const std::vector<int>& pixels, int bits) {
    const std::size_t perByte = static_cast<std::size_t>(8 / bits);
    std::vector<unsigned char> bytes((pixels.size() + perByte - 1) / perByte, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int shift = 8 - bits * static_cast<int>(i % perByte + 1);
        bytes[i / perByte] = static_cast<unsigned char>(bytes[i / perByte] | ((pixels[i] & ((1 << bits) - 1)) << shift));
    }
    return bytes;
}

// Pixel 1 of 0x6C at 2 bits: the shift is 8 - 2 * 2 = 4, and 0x6C >> 4 is 6, whose low two bits
// give 2.
int PixelAt(const unsigned char* bytes, int32_t index, int bits) {
    const int32_t perByte = 8 / bits;
    const int shift = 8 - bits * (index % perByte + 1);
    return (bytes[index / perByte] >> shift) & ((1 << bits) - 1);
}

std::string ToHex(const std::vector<unsigned char>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace inkband::fixtures
