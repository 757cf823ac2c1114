#include "encode/pixel_span.h"

#include <bit>
#include <cstring>

#include "core/byte_vectors.h"

#if INKBAND_HAVE_SSE2 && defined(__GNUC__)
#include <immintrin.h>
#define INKBAND_HAVE_AVX2 1
#else
#define INKBAND_HAVE_AVX2 0
#endif

namespace inkband {

namespace {

// A word of eight bytes, loaded without alignment assumptions.
inline uint64_t LoadWord(const unsigned char* bytes) noexcept {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Position (0 = lowest address) of the first and last non-zero byte of a
// non-zero word loaded by LoadWord.
inline int32_t FirstByteOfWord(uint64_t word) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(word) >> 3;
    } else {
        return std::countl_zero(word) >> 3;
    }
}

inline int32_t LastByteOfWord(uint64_t word) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        return 7 - (std::countl_zero(word) >> 3);
    } else {
        return 7 - (std::countr_zero(word) >> 3);
    }
}

// The mask tables hold, for n bits, the n top bits and the n low bits.
constexpr bool MaskTablesFollowTheirRule() noexcept {
    for (unsigned n = 0; n <= 8; ++n) {
        if (kFirstPixelMask[n] != ((0xFF00u >> n) & 0xFFu) || kLastPixelMask[n] != (0xFFu >> (8 - n))) return false;
    }
    return true;
}
static_assert(MaskTablesFollowTheirRule());

// Pixels of positions f..ppb-1 of a byte at b bits per pixel: the 8 - b*f
// low bits.
inline unsigned MaskFrom(int32_t bits, int32_t position) noexcept { return kLastPixelMask[8 - bits * position]; }

// Pixels of positions 0..e-1 of a byte (1 <= e <= ppb): the b*e top bits.
inline unsigned MaskBefore(int32_t bits, int32_t position) noexcept { return kFirstPixelMask[bits * position]; }

// Position of the first and the last non-zero pixel of a non-zero byte.
inline int32_t FirstPixelOf(unsigned value, int32_t bits) noexcept {
    return std::countl_zero(static_cast<unsigned char>(value)) / bits;
}

inline int32_t LastPixelOf(unsigned value, int32_t bits) noexcept {
    return (7 - std::countr_zero(static_cast<unsigned char>(value))) / bits;
}

// log2 of the pixels per byte for 1, 2, 4 or 8 bits per pixel; -1 for any
// other depth.
inline int32_t ShiftForBits(int32_t bits) noexcept {
    if (bits <= 0 || bits > 8 || (bits & (bits - 1)) != 0) return -1;
    return 3 - std::countr_zero(static_cast<unsigned>(bits));
}

}  // namespace

int32_t FirstNonZeroByteBytewise(const unsigned char* bytes, int32_t from, int32_t to) noexcept {
    for (int32_t i = from; i < to; ++i) {
        if (bytes[i] != 0) return i;
    }
    return to;
}

int32_t LastNonZeroByteBytewise(const unsigned char* bytes, int32_t from, int32_t to) noexcept {
    for (int32_t i = to - 1; i >= from; --i) {
        if (bytes[i] != 0) return i;
    }
    return from - 1;
}

// Sixty-four bytes a step, their four vectors ORed into one test; the
// exact byte is looked for only in the step that holds it. Then 16-byte
// steps, and for the last 1 to 15 bytes one vector that ends at the range's
// end (its bytes before them were found 0 already). Ranges shorter than a
// vector go by words and bytes.
int32_t FirstNonZeroByte(const unsigned char* bytes, int32_t from, int32_t to) noexcept {
    int32_t i = from;
#if INKBAND_HAVE_SSE2
    if (to - from >= 16) {
        // Whole 64-byte steps; the last one, when the range holds one, ends
        // at the range's end.
        for (bool last = false; to - from >= 64 && !last; i += 64) {
            if (to - i <= 64) {
                i = to - 64;
                last = true;
            }
            const Bytes16 a = Load16(bytes + i), b = Load16(bytes + i + 16);
            const Bytes16 c = Load16(bytes + i + 32), d = Load16(bytes + i + 48);
            if (ZeroBits(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == kAll16) continue;
            const uint64_t zero = ZeroBits(a) | (ZeroBits(b) << 16) | (uint64_t{ZeroBits(c)} << 32) |
                                  (uint64_t{ZeroBits(d)} << 48);
            return i + static_cast<int32_t>(std::countr_zero(~zero));
        }
        if (i >= to) return to;
        for (; to - i >= 16; i += 16) {
            const uint32_t zero = ZeroBits(Load16(bytes + i));
            if (zero != kAll16) return i + static_cast<int32_t>(std::countr_zero(~zero));
        }
        if (i < to) {
            const uint32_t zero = ZeroBits(Load16(bytes + to - 16));
            if (zero != kAll16) return to - 16 + static_cast<int32_t>(std::countr_zero(~zero));
        }
        return to;
    }
#endif
    for (; to - i >= 8; i += 8) {
        const uint64_t word = LoadWord(bytes + i);
        if (word != 0) return i + FirstByteOfWord(word);
    }
    return FirstNonZeroByteBytewise(bytes, i, to);
}

// The same from the end of the range down; the first 1 to 15 bytes are
// taken by one vector that starts at the range's start.
int32_t LastNonZeroByte(const unsigned char* bytes, int32_t from, int32_t to) noexcept {
    int32_t i = to;
#if INKBAND_HAVE_SSE2
    if (to - from >= 16) {
        // Whole 64-byte steps down; the last one starts at the range's start.
        for (bool last = false; to - from >= 64 && !last; i -= 64) {
            if (i - from <= 64) {
                i = from + 64;
                last = true;
            }
            const Bytes16 a = Load16(bytes + i - 64), b = Load16(bytes + i - 48);
            const Bytes16 c = Load16(bytes + i - 32), d = Load16(bytes + i - 16);
            if (ZeroBits(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == kAll16) continue;
            const uint64_t zero = ZeroBits(a) | (ZeroBits(b) << 16) | (uint64_t{ZeroBits(c)} << 32) |
                                  (uint64_t{ZeroBits(d)} << 48);
            return i - 1 - static_cast<int32_t>(std::countl_zero(~zero));
        }
        if (i <= from) return from - 1;
        for (; i - from >= 16; i -= 16) {
            const uint32_t zero = ZeroBits(Load16(bytes + i - 16));
            if (zero != kAll16) return i - 1 - static_cast<int32_t>(std::countl_zero((~zero) << 16));
        }
        if (i > from) {
            const uint32_t zero = ZeroBits(Load16(bytes + from));
            if (zero != kAll16) return from + 15 - static_cast<int32_t>(std::countl_zero((~zero) << 16));
        }
        return from - 1;
    }
#endif
    for (; i - from >= 8; i -= 8) {
        const uint64_t word = LoadWord(bytes + i - 8);
        if (word != 0) return i - 8 + LastByteOfWord(word);
    }
    return LastNonZeroByteBytewise(bytes, from, i);
}

// With AVX2: 256 bytes a step in eight 32-byte vectors, then a 128-byte
// block and one that ends at the range's end; for ranges shorter than 128
// bytes 32-byte steps and one vector that ends at the range's end; the SSE2
// search for ranges shorter than a vector.
#if INKBAND_HAVE_AVX2
namespace {

__attribute__((target("avx2"))) inline bool AllZero128(const unsigned char* at) noexcept {
    const auto* v = reinterpret_cast<const __m256i*>(at);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)),
                                        _mm256_or_si256(_mm256_loadu_si256(v + 2), _mm256_loadu_si256(v + 3)));
    return _mm256_testz_si256(any, any) != 0;
}

__attribute__((target("avx2"))) inline uint64_t ZeroBits64(const unsigned char* at) noexcept {
    const auto* v = reinterpret_cast<const __m256i*>(at);
    const __m256i zero = _mm256_setzero_si256();
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(v), zero))) |
           (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(v + 1), zero)))}
            << 32);
}

// The vectors ORed one after the other, so that each load is part of its OR.
__attribute__((target("avx2"))) inline bool AllZero256(const unsigned char* at) noexcept {
    const auto* v = reinterpret_cast<const __m256i*>(at);
    __m256i any = _mm256_loadu_si256(v);
    for (int k = 1; k < 8; ++k) any = _mm256_or_si256(any, _mm256_loadu_si256(v + k));
    return _mm256_testz_si256(any, any) != 0;
}

// First and last non-zero byte of a 128-byte block that is not all zero.
__attribute__((target("avx2"))) inline int32_t FirstIn128(const unsigned char* at) noexcept {
    const uint64_t low = ZeroBits64(at);
    if (low != ~uint64_t{0}) return static_cast<int32_t>(std::countr_zero(~low));
    return 64 + static_cast<int32_t>(std::countr_zero(~ZeroBits64(at + 64)));
}

__attribute__((target("avx2"))) inline int32_t LastIn128(const unsigned char* at) noexcept {
    const uint64_t high = ZeroBits64(at + 64);
    if (high != ~uint64_t{0}) return 127 - static_cast<int32_t>(std::countl_zero(~high));
    return 63 - static_cast<int32_t>(std::countl_zero(~ZeroBits64(at)));
}

// The same in a 256-byte block that is not all zero. Out of line, so that
// the searches' loops load each vector once, as part of its OR, rather than
// keep the vectors for a hit.
[[gnu::noinline]] __attribute__((target("avx2"))) int32_t FirstIn256(const unsigned char* at) noexcept {
    return AllZero128(at) ? 128 + FirstIn128(at + 128) : FirstIn128(at);
}

[[gnu::noinline]] __attribute__((target("avx2"))) int32_t LastIn256(const unsigned char* at) noexcept {
    return AllZero128(at + 128) ? LastIn128(at) : 128 + LastIn128(at + 128);
}

}  // namespace

__attribute__((target("avx2"))) int32_t FirstNonZeroByteAvx2(const unsigned char* bytes, int32_t from,
                                                             int32_t to) noexcept {
    if (to - from >= 128) {
        int32_t i = from;
        for (const int32_t stepsEnd = to - 256; i < stepsEnd; i += 256) {
            if (!AllZero256(bytes + i)) return i + FirstIn256(bytes + i);
        }
        // 1 to 256 bytes are left: a block at i when more than 128 are, and
        // the last block, which ends at the range's end (its bytes before i
        // are 0).
        if (to - i > 128 && !AllZero128(bytes + i)) return i + FirstIn128(bytes + i);
        return AllZero128(bytes + to - 128) ? to : to - 128 + FirstIn128(bytes + to - 128);
    }
    if (to - from < 32) return FirstNonZeroByte(bytes, from, to);
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = from;
    for (; to - i >= 32; i += 32) {
        const auto equal = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), zero)));
        if (equal != ~uint32_t{0}) return i + static_cast<int32_t>(std::countr_zero(~equal));
    }
    if (i < to) {
        const auto equal = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + to - 32)), zero)));
        if (equal != ~uint32_t{0}) return to - 32 + static_cast<int32_t>(std::countr_zero(~equal));
    }
    return to;
}

__attribute__((target("avx2"))) int32_t LastNonZeroByteAvx2(const unsigned char* bytes, int32_t from,
                                                            int32_t to) noexcept {
    if (to - from >= 128) {
        int32_t i = to;  // one past the bytes left to search
        for (const int32_t stepsEnd = from + 256; i > stepsEnd; i -= 256) {
            if (!AllZero256(bytes + i - 256)) return i - 256 + LastIn256(bytes + i - 256);
        }
        // 1 to 256 bytes are left: a block ending at i when more than 128
        // are, and the first block, which starts at the range's start (its
        // bytes from i on are 0).
        if (i - from > 128 && !AllZero128(bytes + i - 128)) return i - 128 + LastIn128(bytes + i - 128);
        return AllZero128(bytes + from) ? from - 1 : from + LastIn128(bytes + from);
    }
    if (to - from < 32) return LastNonZeroByte(bytes, from, to);
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = to;
    for (; i - from >= 32; i -= 32) {
        const auto equal = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i - 32)), zero)));
        if (equal != ~uint32_t{0}) return i - 1 - static_cast<int32_t>(std::countl_zero(~equal));
    }
    if (i > from) {
        const auto equal = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + from)), zero)));
        if (equal != ~uint32_t{0}) return from + 31 - static_cast<int32_t>(std::countl_zero(~equal));
    }
    return from - 1;
}
#else
int32_t FirstNonZeroByteAvx2(const unsigned char* bytes, int32_t from, int32_t to) noexcept {
    return FirstNonZeroByte(bytes, from, to);
}
int32_t LastNonZeroByteAvx2(const unsigned char* bytes, int32_t from, int32_t to) noexcept {
    return LastNonZeroByte(bytes, from, to);
}
#endif

int16_t FindPixelSpan(const unsigned char* data, int16_t bitsPerPixel, int16_t& start, int16_t& count,
                      const KernelSet& kernels) noexcept {
    const int32_t shift = ShiftForBits(bitsPerPixel);
    if (data == nullptr || shift < 0 || start < 0 || count < 0) return -1;
    if (static_cast<int16_t>(start + count) < 0) return -1;  // ends beyond pixel 32,767
    if (count == 0) return 0;

    const int32_t bits = bitsPerPixel;
    const int32_t perByte = 1 << shift;
    const int32_t begin = start;
    const int32_t end = begin + count;
    const int32_t headByte = begin >> shift;
    const int32_t tailByte = (end - 1) >> shift;
    const unsigned headMask = MaskFrom(bits, begin & (perByte - 1));
    const unsigned tailMask = MaskBefore(bits, ((end - 1) & (perByte - 1)) + 1);

    // A byte of the range with the pixels outside [begin, end) cleared.
    auto rangeByte = [&](int32_t index) noexcept {
        unsigned value = data[index];
        if (index == headByte) value &= headMask;
        if (index == tailByte) value &= tailMask;
        return value;
    };

    // Forward: the partial head byte, whole bytes, the partial tail byte.
    int32_t firstIndex = headByte;
    unsigned firstValue = rangeByte(headByte);
    if (firstValue == 0 && tailByte > headByte) {
        firstIndex = kernels.firstNonZeroByte(data, headByte + 1, tailByte);
        firstValue = rangeByte(firstIndex);  // firstIndex is tailByte when none was found
    }
    if (firstValue == 0) {
        count = 0;  // blank range: start stays
        return 0;
    }
    const int32_t first = (firstIndex << shift) + FirstPixelOf(firstValue, bits);

    // Backward, from the tail byte down to the byte of the first pixel.
    int32_t lastIndex = tailByte;
    unsigned lastValue = rangeByte(tailByte);
    if (lastValue == 0) {
        lastIndex = kernels.lastNonZeroByte(data, firstIndex + 1, tailByte);
        if (lastIndex <= firstIndex) lastIndex = firstIndex;
        lastValue = rangeByte(lastIndex);
    }
    const int32_t last = (lastIndex << shift) + LastPixelOf(lastValue, bits);

    start = static_cast<int16_t>(first);
    count = static_cast<int16_t>(last - first + 1);
    return 0;
}

int16_t PixelSpanToBytes(const unsigned char* data, int16_t bitsPerPixel, int16_t* start, int16_t* count,
                         unsigned char* edgeBytes, const KernelSet& kernels) noexcept {
    if (start == nullptr || count == nullptr || edgeBytes == nullptr) return -1;
    edgeBytes[0] = 0;
    edgeBytes[1] = 0;
    if (FindPixelSpan(data, bitsPerPixel, *start, *count, kernels) != 0) return -1;
    if (*count == 0) {
        *start = 0;
        return 0;
    }

    const int32_t bits = bitsPerPixel;
    const int32_t shift = ShiftForBits(bits);
    const int32_t perByte = 1 << shift;
    const int32_t first = *start;
    const int32_t end = first + *count;  // one past the last non-zero pixel
    const int32_t firstByte = first >> shift;
    const int32_t firstPosition = first & (perByte - 1);
    const int32_t endByte = end >> shift;
    const int32_t endPosition = end & (perByte - 1);

    int32_t wholeBytes = endByte - firstByte - 1;
    unsigned head = data[firstByte] & MaskFrom(bits, firstPosition);
    unsigned tail = endPosition != 0 ? data[endByte] & MaskBefore(bits, endPosition) : 0u;
    if (wholeBytes < 0) {  // the span lies within byte F
        head &= tail;
        tail = 0;
        wholeBytes = 0;
    }
    *start = static_cast<int16_t>(firstByte);
    *count = static_cast<int16_t>(wholeBytes);
    edgeBytes[0] = static_cast<unsigned char>(head);
    edgeBytes[1] = static_cast<unsigned char>(tail);
    return 0;
}

void ZeroFill(unsigned char* bytes, int32_t count) noexcept {
    if (bytes == nullptr || count < 1) return;
    std::memset(bytes, 0, static_cast<std::size_t>(count));
}

}  // namespace inkband
