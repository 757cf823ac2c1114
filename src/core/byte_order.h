// Little- and big-endian loads and stores on byte pointers. Records that the
// caller owns, and every multi-byte value in the printer stream, go through
// these; nothing casts an unaligned pointer.
#pragma once

#include <cstdint>

namespace inkband {

inline uint16_t LoadLe16(const unsigned char* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline int16_t LoadLeS16(const unsigned char* p) noexcept {
    return static_cast<int16_t>(LoadLe16(p));
}

inline uint32_t LoadLe32(const unsigned char* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t LoadLeS32(const unsigned char* p) noexcept {
    return static_cast<int32_t>(LoadLe32(p));
}

inline uint64_t LoadLe64(const unsigned char* p) noexcept {
    return static_cast<uint64_t>(LoadLe32(p)) | (static_cast<uint64_t>(LoadLe32(p + 4)) << 32);
}

// Eight bytes as a big-endian number: p[0] in the top byte.
inline uint64_t LoadBe64(const unsigned char* p) noexcept {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

inline void StoreLe16(unsigned char* p, uint16_t v) noexcept {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void StoreBe16(unsigned char* p, uint16_t v) noexcept {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

}  // namespace inkband
