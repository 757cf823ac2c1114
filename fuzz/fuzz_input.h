// Reading a fuzz input as a stream of choices, and writing one. Every byte
// string is a valid input: a read past the end gives zeros, so a short input
// simply makes the remaining choices their first option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace inkband::fuzz {

class InputReader {
public:
    InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return offset_ >= size_; }
    std::size_t remaining() const { return empty() ? 0 : size_ - offset_; }

    uint8_t U8() { return offset_ < size_ ? data_[offset_++] : uint8_t{0}; }
    uint16_t U16() {
        const unsigned low = U8();
        return static_cast<uint16_t>(low | (static_cast<unsigned>(U8()) << 8));
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    // 0 .. bound - 1 (bound > 0).
    unsigned Below(unsigned bound) { return U8() % bound; }

    // The next `count` bytes, or fewer at the end of the input.
    const uint8_t* Take(std::size_t count, std::size_t& taken) {
        taken = count < remaining() ? count : remaining();
        const uint8_t* start = data_ + offset_;
        offset_ += taken;
        return start;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// The writing side, for seed inputs: the same encodings, little-endian.
struct InputWriter {
    std::vector<uint8_t> bytes;

    void U8(unsigned value) { bytes.push_back(static_cast<uint8_t>(value)); }
    void U16(unsigned value) {
        U8(value & 0xFF);
        U8((value >> 8) & 0xFF);
    }
    void U32(uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};

// The generator for bulk bytes that an input describes by a seed, so that
// wide lines and long runs need few input bytes. The standard fixes its
// numbers, so every build makes the same bytes.
inline std::minstd_rand SeededGenerator(uint32_t seed) { return std::minstd_rand(seed); }

}  // namespace inkband::fuzz
