#include "printpath/stages/packing.h"

#include <emmintrin.h>

#include <cstring>

namespace inkband::printpath {

namespace {

// Sixteen levels, one a byte, into the bytes of `bits` bits a pixel, first
// pixel in the top bits: 16 x bits / 8 bytes.
inline void PackSixteen(const unsigned char* in, int bits, unsigned char* out) {
    const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    switch (bits) {
        case 1: {
            // Eight levels of 0 or 1 to a byte: the product gathers them in the top byte.
            for (int half = 0; half < 2; ++half) {
                uint64_t word;
                std::memcpy(&word, in + 8 * half, 8);
                out[half] = static_cast<unsigned char>((word * 0x8040201008040201ull) >> 56);
            }
            return;
        }
        case 2: {
            // Pairs into 4 bits in each 16-bit lane, then pairs of those into 8 bits in each 32-bit lane.
            const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(levels, 2), _mm_set1_epi16(0x0C)),
                                               _mm_srli_epi16(levels, 8));
            const __m128i quads = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(pairs, 4), _mm_set1_epi32(0xF0)),
                                               _mm_srli_epi32(pairs, 16));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quads, quads), _mm_setzero_si128());
            const int packed = _mm_cvtsi128_si32(bytes);
            std::memcpy(out, &packed, 4);
            return;
        }
        case 4: {
            const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(levels, 4), _mm_set1_epi16(0xF0)),
                                               _mm_srli_epi16(levels, 8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pairs, pairs));
            return;
        }
        default: _mm_storeu_si128(reinterpret_cast<__m128i*>(out), levels); return;
    }
}

}  // namespace

PlanePacker::PlanePacker(int bitsPerPixel, uint32_t width)
    : bits_(bitsPerPixel),
      width_(width),
      bytes_((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8 + 1, 0) {}

void PlanePacker::Pack(const unsigned char* levels, Span span, PlaneLine& line) {
    // The previous line's bytes go back to zero first: its span, and the
    // bytes before it, which the module rewrites in place when it packs
    // 3-level planes.
    if (dirtyLast_ >= 0) std::memset(bytes_.data(), 0, static_cast<std::size_t>(dirtyLast_) + 1);
    dirtyLast_ = -1;
    line = PlaneLine{};
    if (span.first > span.last) return;

    const int perByte = 8 / bits_;
    const int32_t firstByte = span.first / perByte;
    const int32_t lastByte = span.last / perByte;
    unsigned char* out = bytes_.data();
    const unsigned char* in = levels + static_cast<std::ptrdiff_t>(firstByte) * perByte;
    // Whole bytes: the pixels beyond the span are level 0 by the halftoner's
    // word, and beyond the line's end the last byte is padded with zeros.
    const auto width = static_cast<int32_t>(width_);
    // Sixteen pixels at a time while they lie within the line.
    int32_t byte = firstByte;
    const int32_t bytesOfSixteen = 2 * bits_;
    for (; byte + bytesOfSixteen - 1 <= lastByte && (byte + bytesOfSixteen) * perByte <= width; byte += bytesOfSixteen) {
        PackSixteen(in, bits_, out + byte);
        in += 16;
    }
    for (; byte <= lastByte; ++byte, in += perByte) {
        const int32_t pixel = byte * perByte;
        unsigned value = 0;
        if (pixel + perByte <= width) {
            switch (bits_) {
                case 1:
                    value = static_cast<unsigned>(in[0] << 7 | in[1] << 6 | in[2] << 5 | in[3] << 4 | in[4] << 3 |
                                                  in[5] << 2 | in[6] << 1 | in[7]);
                    break;
                case 2: value = static_cast<unsigned>(in[0] << 6 | in[1] << 4 | in[2] << 2 | in[3]); break;
                case 4: value = static_cast<unsigned>(in[0] << 4 | in[1]); break;
                default: value = in[0]; break;
            }
        } else {
            for (int i = 0; i < perByte && pixel + i < width; ++i) {
                value |= static_cast<unsigned>(in[i]) << (8 - bits_ * (i + 1));
            }
        }
        out[byte] = static_cast<unsigned char>(value);
    }
    dirtyLast_ = lastByte;
    line.data = out;
    line.pixelCount = static_cast<int16_t>(width_);
    line.leadingBlank = static_cast<int16_t>(span.first);
    line.trailingBlank = static_cast<int16_t>(width - 1 - span.last);
}

}  // namespace inkband::printpath
