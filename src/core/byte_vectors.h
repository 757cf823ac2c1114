// Sixteen bytes at a time: the SSE2 operations the hot kernels share. SSE2
// is part of every x86-64 processor, so these need no run-time check; on a
// build without it (INKBAND_HAVE_SSE2 0) the kernels keep to their word and
// byte loops.
//
// A vector load reads 16 bytes: the kernels load only where their counts
// say all 16 may be read, and handle the remaining bytes one at a time or
// with narrower loads that end inside the buffer.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define INKBAND_HAVE_SSE2 1
#else
#define INKBAND_HAVE_SSE2 0
#endif

namespace inkband {

#if INKBAND_HAVE_SSE2

using Bytes16 = __m128i;

inline Bytes16 Load16(const unsigned char* bytes) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline void Store16(unsigned char* bytes, Bytes16 value) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

inline Bytes16 Splat16(unsigned char value) noexcept { return _mm_set1_epi8(static_cast<char>(value)); }

// Bit k set when byte k of `a` equals byte k of `b`.
inline uint32_t EqualBits(Bytes16 a, Bytes16 b) noexcept {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}

// Bit k set when byte k is 0.
inline uint32_t ZeroBits(Bytes16 value) noexcept { return EqualBits(value, _mm_setzero_si128()); }

inline constexpr uint32_t kAll16 = 0xFFFF;

#endif

// Copies `count` bytes (1 to 128) with the widest moves that stay inside
// [source, source + count) and [target, target + count): whole vectors,
// then one that ends exactly at the last byte. Source and target do not
// overlap.
inline void CopyShort(unsigned char* target, const unsigned char* source, int32_t count) noexcept {
#if INKBAND_HAVE_SSE2
    if (count >= 16) {
        int32_t done = 0;
        for (; count - done >= 16; done += 16) Store16(target + done, Load16(source + done));
        if (done < count) Store16(target + count - 16, Load16(source + count - 16));
        return;
    }
#endif
    if (count >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + count - 8, 8);
        std::memcpy(target, &head, 8);
        std::memcpy(target + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, source, 4);
        std::memcpy(&tail, source + count - 4, 4);
        std::memcpy(target, &head, 4);
        std::memcpy(target + count - 4, &tail, 4);
    } else {
        for (int32_t i = 0; i < count; ++i) target[i] = source[i];
    }
}

}  // namespace inkband
