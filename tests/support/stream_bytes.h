// Building expected printer bytes in tests: commands written out as bytes.
#pragma once

#include <initializer_list>
#include <vector>

namespace inkband::test {

using Bytes = std::vector<unsigned char>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Repeat(unsigned char byte, int count) { return Bytes(static_cast<std::size_t>(count), byte); }

// ESC ( I 01, ESC ( J with the band height.
inline const Bytes kHeader8{0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x08};
inline const Bytes kHeader16{0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x10};
inline const Bytes kEmptyBand{0x1B, 0x28, 0x46, 0x00, 0x00};

// A band command: the header with the little-endian body length, the body.
inline Bytes Band(const Bytes& body) {
    return Cat({{0x1B, 0x28, 0x46, static_cast<unsigned char>(body.size()), static_cast<unsigned char>(body.size() >> 8)},
                body});
}

}  // namespace inkband::test
