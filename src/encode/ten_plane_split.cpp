#include "encode/ten_plane_split.h"

#include <initializer_list>

#include "core/band_place.h"
#include "core/byte_vectors.h"

#if INKBAND_HAVE_SSE2 && defined(__GNUC__)
#include <immintrin.h>
#define INKBAND_HAVE_SSSE3 1
#else
#define INKBAND_HAVE_SSSE3 0
#endif

#include "encode/kernel_table.h"
#include "encode/line_capture.h"
#include "encode/pixel_span.h"

namespace inkband {

namespace {

constexpr const PlaneLayout& kTenPlanes = LayoutOf(kTenPlaneLayout);
constexpr int kTenPlaneInputs = kTenPlanes.inputPlaneCount;

// Level-to-code conversion of one output plane: levels below `levelCount`
// take codes[level], all others code 0.
struct Conversion {
    int levelCount;
    unsigned char codes[10];
};

// Set A, splitVariant 1. Output plane j reads input plane j % 5.
constexpr Conversion kSetA[10] = {
    {10, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   //  0: C, 4 bits
    {10, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  //  1: M, 4 bits
    {8, {0, 1, 2, 2, 2, 3, 3, 3}},          //  2: Y, 2 bits
    {5, {0, 1, 2, 2, 2}},                   //  3: k, 2 bits
    {10, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  //  4: H, 4 bits
    {10, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},  //  5: C, 4 bits
    {10, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   //  6: M, 4 bits
    {8, {0, 0, 0, 1, 2, 1, 2, 3}},          //  7: Y, 2 bits
    {5, {0, 0, 0, 1, 2}},                   //  8: k, 2 bits
    {10, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},   //  9: H, 4 bits
};

// Set B, every other splitVariant.
constexpr Conversion kSetB[10] = {
    {5, {0, 1, 1, 1, 2}},                  //  0: C, 4 bits
    {5, {0, 1, 1, 1, 2}},                  //  1: M, 4 bits
    {5, {0, 1, 2, 2, 2}},                  //  2: Y, 2 bits
    {5, {0, 1, 2, 2, 2}},                  //  3: k, 2 bits
    {10, {0, 1, 1, 1, 2, 2, 5, 8, 7, 9}},  //  4: H, 4 bits
    {5, {0, 0, 1, 2, 2}},                  //  5: C, 4 bits
    {5, {0, 0, 1, 2, 2}},                  //  6: M, 4 bits
    {5, {0, 0, 0, 1, 2}},                  //  7: Y, 2 bits
    {5, {0, 0, 0, 1, 2}},                  //  8: k, 2 bits
    {10, {0, 0, 1, 2, 2, 5, 5, 3, 8, 8}},  //  9: H, 4 bits
};

constexpr const Conversion& ConversionOf(int16_t splitVariant, int outputPlane) noexcept {
    return splitVariant == 1 ? kSetA[outputPlane] : kSetB[outputPlane];
}

constexpr bool CodesFitTheirPlanes() noexcept {
    for (int plane = 0; plane < 10; ++plane) {
        const unsigned limit = (1u << (8 >> kTenPlanes.outShift[plane])) - 1;
        for (const Conversion* set : {&kSetA[plane], &kSetB[plane]}) {
            if (set->codes[0] != 0) return false;
            for (int level = 0; level < set->levelCount; ++level) {
                if (set->codes[level] > limit) return false;
            }
        }
    }
    return true;
}
static_assert(CodesFitTheirPlanes(), "every code fits its output pixel and level 0 is code 0");

// Codes of the two pixels of a 4-bit input byte, for every byte value, per
// set and output plane: at 4 bits out the whole output byte, at 2 bits out
// the 4 bits the two codes fill.
struct ByteCodes {
    unsigned char wide[2][10][256];
    unsigned char narrow[2][10][256];
};

constexpr unsigned char CodeOf(const Conversion& conversion, unsigned level) noexcept {
    return level < static_cast<unsigned>(conversion.levelCount) ? conversion.codes[level] : 0;
}

constexpr ByteCodes MakeByteCodes() noexcept {
    ByteCodes table{};
    for (int set = 0; set < 2; ++set) {
        for (int plane = 0; plane < 10; ++plane) {
            const Conversion& conversion = set == 0 ? kSetA[plane] : kSetB[plane];
            for (unsigned byte = 0; byte < 256; ++byte) {
                const unsigned first = CodeOf(conversion, byte >> 4);
                const unsigned second = CodeOf(conversion, byte & 0x0Fu);
                table.wide[set][plane][byte] = static_cast<unsigned char>(((first & 0x0Fu) << 4) | (second & 0x0Fu));
                table.narrow[set][plane][byte] = static_cast<unsigned char>(((first & 0x03u) << 2) | (second & 0x03u));
            }
        }
    }
    return table;
}

constexpr ByteCodes kByteCodes = MakeByteCodes();

static_assert(kByteCodes.wide[0][0][0x72] == 0x41 && kByteCodes.narrow[0][2][0x72] == 0x0E);

// The code of every 4-bit level, 16 bytes per set and output plane: the
// table of the byte shuffle.
struct NibbleCodes {
    alignas(16) unsigned char codes[2][10][16];
};

constexpr NibbleCodes MakeNibbleCodes() noexcept {
    NibbleCodes table{};
    for (int set = 0; set < 2; ++set) {
        for (int plane = 0; plane < 10; ++plane) {
            for (unsigned level = 0; level < 16; ++level) {
                table.codes[set][plane][level] = CodeOf(set == 0 ? kSetA[plane] : kSetB[plane], level);
            }
        }
    }
    return table;
}

constexpr NibbleCodes kNibbleCodes = MakeNibbleCodes();

// 4-bit input, a table lookup per input byte from input byte `in` on (even
// for 2 bits out), written from the matching output byte.
//   4 bits out:  in[x]                 -> out[x]
//   2 bits out:  in[2x], in[2x + 1]    -> out[x] (high nibble, low nibble)
int32_t ConvertByTable(unsigned char* output, const unsigned char* input, int32_t in, int32_t inputBytes,
                       int16_t outShift, int set, int outputPlane) noexcept {
    if (outShift == 1) {
        const unsigned char* codes = kByteCodes.wide[set][outputPlane];
        for (; in < inputBytes; ++in) output[in] = codes[input[in]];
        return inputBytes;
    }
    const unsigned char* codes = kByteCodes.narrow[set][outputPlane];
    int32_t out = in >> 1;
    for (; inputBytes - in >= 2; in += 2) {
        output[out++] = static_cast<unsigned char>((codes[input[in]] << 4) | codes[input[in + 1]]);
    }
    if (in < inputBytes) output[out++] = static_cast<unsigned char>(codes[input[in]] << 4);
    return out;
}

// Whether ConvertByTable serves: 4-bit input, 4- or 2-bit output, a plane
// of the ten.
constexpr bool ByteConvertible(int16_t inShift, int16_t outShift, int outputPlane) noexcept {
    return inShift == 1 && (outShift == 1 || outShift == 2) && outputPlane >= 0 && outputPlane < 10;
}

void MarkBlank(LinePosition& position) noexcept {
    position.firstByte = 0;
    position.lastByte = 0;
    position.blankState = kLineBlank;
}

}  // namespace

unsigned char LevelCode(int16_t splitVariant, int outputPlane, int32_t level) noexcept {
    if (outputPlane < 0 || outputPlane >= 10 || level < 0) return 0;
    return CodeOf(ConversionOf(splitVariant, outputPlane), static_cast<unsigned>(level));
}

int32_t ConvertedBytes(int32_t inputBytes, int16_t inShift, int16_t outShift) noexcept {
    if (inputBytes <= 0) return 0;
    const int32_t pixels = inputBytes << inShift;
    return (pixels + (1 << outShift) - 1) >> outShift;
}

int32_t ConvertPlaneLineByPixel(unsigned char* output, const unsigned char* input, int32_t inputBytes,
                                int16_t inShift, int16_t outShift, int16_t splitVariant, int outputPlane) noexcept {
    const int32_t outputBytes = ConvertedBytes(inputBytes, inShift, outShift);
    ZeroFill(output, outputBytes);
    const int bitsIn = 8 >> inShift;
    const int pixelsIn = 1 << inShift;
    const int bitsOut = 8 >> outShift;
    const unsigned inMask = (1u << bitsIn) - 1;
    const unsigned outMask = (1u << bitsOut) - 1;

    int32_t out = 0;
    int cursor = 8 - bitsOut;  // bit position of the next output pixel
    for (int32_t in = 0; in < inputBytes; ++in) {
        for (int pixel = 0; pixel < pixelsIn; ++pixel) {
            const unsigned level = (static_cast<unsigned>(input[in]) >> (8 - bitsIn * (pixel + 1))) & inMask;
            const unsigned code = LevelCode(splitVariant, outputPlane, static_cast<int32_t>(level)) & outMask;
            if (code != 0) output[out] = static_cast<unsigned char>(output[out] | (code << cursor));
            cursor -= bitsOut;
            if (cursor < 0) {
                cursor += 8;
                ++out;
            }
        }
    }
    return outputBytes;
}

// 4-bit input: one lookup per input byte, which yields the byte's two codes
// already placed for the output depth.
int32_t ConvertPlaneLine(unsigned char* output, const unsigned char* input, int32_t inputBytes, int16_t inShift,
                         int16_t outShift, int16_t splitVariant, int outputPlane) noexcept {
    if (!ByteConvertible(inShift, outShift, outputPlane)) {
        return ConvertPlaneLineByPixel(output, input, inputBytes, inShift, outShift, splitVariant, outputPlane);
    }
    if (inputBytes <= 0) return 0;
    return ConvertByTable(output, input, 0, inputBytes, outShift, splitVariant == 1 ? 0 : 1, outputPlane);
}

// Sixteen input bytes at a time: each nibble, a level, is the index of a
// byte shuffle of the plane's 16 codes.
//   4 bits out:  out = code[high nibble] << 4 | code[low nibble]
//   2 bits out:  per input byte n = code[high] << 2 | code[low]; then two
//                neighbours as a 16-bit lane n0 | n1 << 8 become
//                n0 << 4 | n1, and two vectors of lanes pack to 16 bytes.
#if INKBAND_HAVE_SSSE3
namespace {

// The codes of the 16 bytes' high and low nibbles, from the 16 codes of a
// plane's levels.
__attribute__((target("ssse3"))) inline __m128i HighCodes(__m128i codes, __m128i bytes) noexcept {
    return _mm_shuffle_epi8(codes, _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F)));
}

__attribute__((target("ssse3"))) inline __m128i LowCodes(__m128i codes, __m128i bytes) noexcept {
    return _mm_shuffle_epi8(codes, _mm_and_si128(bytes, _mm_set1_epi8(0x0F)));
}

// 2 bits out: per input byte n = code[high] << 2 | code[low], then two
// neighbours n0 n1 as a 16-bit lane make n0 << 4 | n1.
__attribute__((target("ssse3"))) inline __m128i NarrowPairs(__m128i codes, __m128i codesHigh,
                                                            __m128i bytes) noexcept {
    const __m128i n = _mm_or_si128(HighCodes(codesHigh, bytes), LowCodes(codes, bytes));
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(n, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(n, 8));
}

}  // namespace

__attribute__((target("ssse3"))) int32_t ConvertPlaneLineSsse3(unsigned char* output, const unsigned char* input,
                                                               int32_t inputBytes, int16_t inShift,
                                                               int16_t outShift, int16_t splitVariant,
                                                               int outputPlane) noexcept {
    if (!ByteConvertible(inShift, outShift, outputPlane)) {
        return ConvertPlaneLineByPixel(output, input, inputBytes, inShift, outShift, splitVariant, outputPlane);
    }
    if (inputBytes <= 0) return 0;
    const int set = splitVariant == 1 ? 0 : 1;
    const __m128i codes = _mm_load_si128(reinterpret_cast<const __m128i*>(kNibbleCodes.codes[set][outputPlane]));
    int32_t in = 0;
    if (outShift == 1) {
        for (; inputBytes - in >= 16; in += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + in));
            const __m128i high = _mm_slli_epi16(HighCodes(codes, bytes), 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + in), _mm_or_si128(high, LowCodes(codes, bytes)));
        }
    } else {
        const __m128i codesHigh = _mm_slli_epi16(codes, 2);
        for (; inputBytes - in >= 32; in += 32) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + in));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + in + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + (in >> 1)),
                             _mm_packus_epi16(NarrowPairs(codes, codesHigh, first), NarrowPairs(codes, codesHigh, second)));
        }
    }
    return ConvertByTable(output, input, in, inputBytes, outShift, set, outputPlane);
}

namespace {

__attribute__((target("avx2"))) inline __m256i HighCodes32(__m256i codes, __m256i bytes) noexcept {
    return _mm256_shuffle_epi8(codes, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F)));
}

__attribute__((target("avx2"))) inline __m256i LowCodes32(__m256i codes, __m256i bytes) noexcept {
    return _mm256_shuffle_epi8(codes, _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F)));
}

__attribute__((target("avx2"))) inline __m256i NarrowPairs32(__m256i codes, __m256i codesHigh, __m256i bytes) noexcept {
    const __m256i n = _mm256_or_si256(HighCodes32(codesHigh, bytes), LowCodes32(codes, bytes));
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(n, _mm256_set1_epi16(0x00FF)), 4), _mm256_srli_epi16(n, 8));
}

}  // namespace

// The same with 32-byte vectors: the 16 codes in both halves, shuffled per
// half as with SSSE3; at 2 bits out the packed halves are put back in order.
__attribute__((target("avx2"))) int32_t ConvertPlaneLineAvx2(unsigned char* output, const unsigned char* input,
                                                             int32_t inputBytes, int16_t inShift, int16_t outShift,
                                                             int16_t splitVariant, int outputPlane) noexcept {
    if (!ByteConvertible(inShift, outShift, outputPlane)) {
        return ConvertPlaneLineByPixel(output, input, inputBytes, inShift, outShift, splitVariant, outputPlane);
    }
    if (inputBytes <= 0) return 0;
    const int set = splitVariant == 1 ? 0 : 1;
    const __m256i codes = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kNibbleCodes.codes[set][outputPlane])));
    int32_t in = 0;
    if (outShift == 1) {
        for (; inputBytes - in >= 32; in += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + in));
            const __m256i high = _mm256_slli_epi16(HighCodes32(codes, bytes), 4);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + in), _mm256_or_si256(high, LowCodes32(codes, bytes)));
        }
    } else {
        const __m256i codesHigh = _mm256_slli_epi16(codes, 2);
        for (; inputBytes - in >= 64; in += 64) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + in));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + in + 32));
            // packus works per 128-bit half: first.0 second.0 first.1 second.1.
            const __m256i packed = _mm256_packus_epi16(NarrowPairs32(codes, codesHigh, first),
                                                       NarrowPairs32(codes, codesHigh, second));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + (in >> 1)), _mm256_permute4x64_epi64(packed, 0xD8));
        }
    }
    return ConvertByTable(output, input, in, inputBytes, outShift, set, outputPlane);
}
#else
int32_t ConvertPlaneLineSsse3(unsigned char* output, const unsigned char* input, int32_t inputBytes, int16_t inShift,
                              int16_t outShift, int16_t splitVariant, int outputPlane) noexcept {
    return ConvertPlaneLine(output, input, inputBytes, inShift, outShift, splitVariant, outputPlane);
}
int32_t ConvertPlaneLineAvx2(unsigned char* output, const unsigned char* input, int32_t inputBytes, int16_t inShift,
                             int16_t outShift, int16_t splitVariant, int outputPlane) noexcept {
    return ConvertPlaneLine(output, input, inputBytes, inShift, outShift, splitVariant, outputPlane);
}
#endif

ByteRange SplitByteRange(const CallerPlane& plane, int16_t inShift, int16_t outShift) noexcept {
    const WorkingLine line{plane.data, plane.pixelCount, plane.leadingBlank, plane.trailingBlank};
    if (IsBlankLine(line)) return {0, 0};
    // Output byte m holds the pixels of input bytes m << k .. ((m + 1) << k) - 1;
    // the cleared leading input bytes make the output bytes below them 0.
    const int32_t k = outShift - inShift;
    const int32_t leadingBytes = line.leadingBlank >> inShift;
    const int32_t inputBytes = ((line.pixelCount - line.trailingBlank - 1) >> inShift) + 1;
    return {leadingBytes >> k, ConvertedBytes(inputBytes, inShift, outShift)};
}

namespace {

// The split's steps are instantiated for each row kRow of the kernel table
// and call the row's kernels directly.

// Output plane j of a non-blank input line of `inputBytes` bytes, converted
// in full (the plain kernels, and any input that is not 4-bit): the whole
// line is converted, then searched.
template <std::size_t kRow>
void ConvertWholeLine(OutputContext& context, int j, const unsigned char* input, int32_t inputBytes,
                      int16_t inShift) noexcept {
    constexpr const KernelSet& kernels = kKernelTable[kRow];
    WorkingLine& output = context.lines[j];
    LinePosition& current = context.planes[j].current;
    const int16_t outShift = context.planes[j].outShift;
    int32_t outputBytes = 0;
    if (output.data != nullptr) {
        outputBytes = kernels.convertPlaneLine(output.data, input, inputBytes, inShift, outShift, context.splitVariant, j);
        context.speed.lineBufferExtent[j].known = false;
    }
    // Up to 32,768 pixels for a 32,767-pixel line: kept in 32 bits.
    output.pixelCount = outputBytes << outShift;
    output.leadingBlank = 0;
    output.trailingBlank = 0;
    int32_t first = 0;
    int32_t last = 0;
    current.blankState = FindByteSpan(output, outShift, first, last, kernels);
    current.firstByte = static_cast<uint32_t>(first);
    current.lastByte = static_cast<uint32_t>(last);
}

// Clears the bytes of [from, to) that may be non-zero, by the buffer's
// extent (all of them when it is not known).
void ClearStale(unsigned char* bytes, const BufferExtent& extent, int32_t from, int32_t to) noexcept {
    if (extent.known) {
        from = from > extent.low ? from : extent.low;
        to = to < extent.end ? to : extent.end;
    }
    if (to > from) ZeroFill(bytes + from, to - from);
}

// The same output with only the input's non-zero bytes firstIn..lastIn
// converted (none when lastIn < firstIn): every byte outside them is level
// 0 everywhere, code 0, so the output there is cleared, not converted, and
// only the converted bytes are searched. Bytes that the buffer's extent
// shows to be 0 already are not cleared again. 4-bit input only.
template <std::size_t kRow>
void ConvertNonZeroBytes(OutputContext& context, int j, const unsigned char* input, int32_t inputBytes,
                         int32_t firstIn, int32_t lastIn) noexcept {
    constexpr const KernelSet& kernels = kKernelTable[kRow];
    constexpr int16_t kInShift = 1;
    WorkingLine& output = context.lines[j];
    LinePosition& current = context.planes[j].current;
    const int16_t outShift = context.planes[j].outShift;
    const int32_t outputBytes = output.data != nullptr ? ConvertedBytes(inputBytes, kInShift, outShift) : 0;
    output.pixelCount = outputBytes << outShift;
    output.leadingBlank = 0;
    output.trailingBlank = 0;
    MarkBlank(current);
    if (outputBytes == 0) return;
    unsigned char* bytes = output.data;
    BufferExtent& extent = context.speed.lineBufferExtent[j];
    if (lastIn < firstIn && extent.known && extent.end <= extent.low) return;  // a clean buffer stays clean
    // Input byte m << k .. (m << k) + (1 << k) - 1 make output byte m.
    const int32_t k = outShift - kInShift;
    int32_t outLow = 0;
    int32_t outEnd = 0;
    if (lastIn >= firstIn) {
        const int32_t inLow = firstIn & ~((1 << k) - 1);
        outLow = inLow >> k;
        const int32_t count = lastIn + 1 - inLow;
        outEnd = outLow + kernels.convertPlaneLine(bytes + outLow, input + inLow, count, kInShift, outShift,
                                                   context.splitVariant, j);
    }
    ClearStale(bytes, extent, 0, outLow);
    ClearStale(bytes, extent, outEnd, outputBytes);
    if (extent.known) {
        // Beyond the converted line the bytes of an earlier, longer line stay.
        const int32_t beyond = extent.end > outputBytes ? extent.end : 0;
        if (outEnd > outLow) {
            extent.low = outLow;
            extent.end = beyond > outEnd ? beyond : outEnd;
        } else {
            extent.low = beyond > 0 ? (extent.low > outputBytes ? extent.low : outputBytes) : 0;
            extent.end = beyond;
        }
    }
    if (outEnd == outLow) return;
    const int32_t first = kernels.firstNonZeroByte(bytes, outLow, outEnd);
    if (first >= outEnd) return;
    current.blankState = kLineHasData;
    current.firstByte = static_cast<uint32_t>(first);
    current.lastByte = static_cast<uint32_t>(kernels.lastNonZeroByte(bytes, first, outEnd));
}

// Input plane i into its output planes i and i + 5, every byte up to the
// last declared pixel converted (the row's splitConvertsWholeLines) or only
// the non-zero ones.
template <std::size_t kRow>
void SplitInputPlane(OutputContext& context, const CallerPlane& caller, int i, int outputCount,
                     const LinePlace& place) noexcept {
    constexpr const KernelSet& kernels = kKernelTable[kRow];
    const WorkingLine input{caller.data, caller.pixelCount, caller.leadingBlank, caller.trailingBlank};
    const int16_t inShift = context.planes[i].shift;

    // The output descriptors take the caller's counts and keep their buffers.
    for (int j = i; j < outputCount; j += kTenPlaneInputs) {
        context.lines[j] = WorkingLine{context.lineBuffers[j], input.pixelCount, input.leadingBlank,
                                       input.trailingBlank};
        PlaceLine(context.planes[j].current, place);
    }

    if (IsBlankLine(input)) {
        for (int j = i; j < outputCount; j += kTenPlaneInputs) MarkBlank(context.planes[j].current);
        return;
    }

    // Clear the pixels outside the span in the bytes of its first and
    // last non-zero pixel, and the whole bytes before the span.
    int16_t spanStart = caller.leadingBlank;
    int16_t spanCount = static_cast<int16_t>(input.pixelCount - input.trailingBlank - input.leadingBlank);
    unsigned char edges[2];
    const bool spanFound =
        PixelSpanToBytes(caller.data, static_cast<int16_t>(8 >> inShift), &spanStart, &spanCount, edges, kernels) == 0;
    if (spanFound) {
        if (edges[0] != 0) caller.data[spanStart] = edges[0];
        if (edges[1] != 0) caller.data[spanStart + spanCount + 1] = edges[1];
    }
    const int32_t leadingBytes = input.leadingBlank >> inShift;
    ZeroFill(caller.data, leadingBytes);

    // Bytes up to the one holding the last declared pixel (at least 1).
    const int32_t inputBytes = ((input.pixelCount - input.trailingBlank - 1) >> inShift) + 1;

    if (kernels.splitConvertsWholeLines || inShift != 1) {
        for (int j = i; j < outputCount; j += kTenPlaneInputs) {
            ConvertWholeLine<kRow>(context, j, caller.data, inputBytes, inShift);
        }
        return;
    }
    // Only the bytes from the first to the last non-zero one need converting;
    // a line without one converts to nothing. The span search found them: the
    // span's first and last byte (its edge bytes, non-zero), and outside them
    // only the line's first byte (a pixel before the span) and its last byte
    // (one after it) can hold a non-zero pixel; every byte between them holds
    // span pixels only.
    int32_t firstIn = inputBytes;
    int32_t lastIn = -1;
    if (!spanFound) {
        firstIn = kernels.firstNonZeroByte(caller.data, leadingBytes, inputBytes);
        lastIn = firstIn < inputBytes ? kernels.lastNonZeroByte(caller.data, firstIn, inputBytes) : -1;
    } else if (edges[0] != 0) {
        firstIn = spanStart;
        lastIn = spanStart + spanCount + (edges[1] != 0 ? 1 : 0);
    }
    for (const int32_t edge : {leadingBytes, inputBytes - 1}) {
        if (caller.data[edge] == 0) continue;
        firstIn = edge < firstIn ? edge : firstIn;
        lastIn = edge > lastIn ? edge : lastIn;
    }
    for (int j = i; j < outputCount; j += kTenPlaneInputs) {
        ConvertNonZeroBytes<kRow>(context, j, caller.data, inputBytes, firstIn, lastIn);
    }
}

}  // namespace

template <std::size_t kRow>
void SplitTenPlanesOf(OutputContext& context, const CallerLine& line) noexcept {
    const int outputCount = context.planeCount < kMaxPlanes ? context.planeCount : kMaxPlanes;
    const int inputCount = context.inputPlaneCount < kTenPlaneInputs ? context.inputPlaneCount : kTenPlaneInputs;
    const LinePlace place = PlaceOf(line.lineNumber, context.linesPerBand);
    for (int i = 0; i < inputCount; ++i) SplitInputPlane<kRow>(context, line.planes[i], i, outputCount, place);
}

// Every row's split (kernel_table.h names them in the rows).
static_assert(kKernelTable.size() == 4, "an instantiation of SplitTenPlanesOf for every row");
template void SplitTenPlanesOf<0>(OutputContext&, const CallerLine&) noexcept;
template void SplitTenPlanesOf<1>(OutputContext&, const CallerLine&) noexcept;
template void SplitTenPlanesOf<2>(OutputContext&, const CallerLine&) noexcept;
template void SplitTenPlanesOf<3>(OutputContext&, const CallerLine&) noexcept;

}  // namespace inkband
