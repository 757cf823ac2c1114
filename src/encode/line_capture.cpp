#include "encode/line_capture.h"

#include "core/byte_order.h"
#include "core/byte_vectors.h"
#include "encode/pixel_span.h"

#if INKBAND_HAVE_SSE2 && defined(__GNUC__)
#include <tmmintrin.h>
#define INKBAND_HAVE_SSSE3 1
#else
#define INKBAND_HAVE_SSSE3 0
#endif

namespace inkband {

namespace {

constexpr std::array<unsigned char, 1024> MakeTernaryPackTable() noexcept {
    std::array<unsigned char, 1024> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        unsigned value = 0;
        bool hasThree = false;
        for (int shift = 8; shift >= 0; shift -= 2) {
            const unsigned pixel = (index >> shift) & 3u;
            hasThree = hasThree || pixel == 3;
            value = value * 3 + pixel;
        }
        table[index] = static_cast<unsigned char>(hasThree ? 0 : value);
    }
    return table;
}

}  // namespace

constexpr std::array<unsigned char, 1024> kTernaryPackTable = MakeTernaryPackTable();

namespace {

inline unsigned char PackWindow(unsigned window) noexcept { return kTernaryPackTable[window & 0x3FFu]; }

static_assert(kTernaryPackTable[0x3FF] == 0 && kTernaryPackTable[0x2AA] == 242);

// Packs groups of five input bytes from `in` on, a byte at a time, then the
// last 1 to 4 bytes; returns the packed count.
int32_t PackGroupsAndTail(unsigned char* bytes, int32_t in, int32_t packed, int32_t inputBytes) noexcept {
    for (; inputBytes - in >= 5; in += 5) {
        const unsigned a = bytes[in], b = bytes[in + 1], c = bytes[in + 2], d = bytes[in + 3], e = bytes[in + 4];
        bytes[packed++] = PackWindow((a << 2) | (b >> 6));
        bytes[packed++] = PackWindow((b << 4) | (c >> 4));
        bytes[packed++] = PackWindow((c << 6) | (d >> 2));
        bytes[packed++] = PackWindow((d << 8) | e);
    }
    // The last 1 to 4 bytes; pixels beyond the line count as 0.
    for (int window = 6; in < inputBytes;) {
        const unsigned next = in + 1 < inputBytes ? bytes[in + 1] : 0u;
        bytes[packed++] = PackWindow(((static_cast<unsigned>(bytes[in]) << 8) | next) >> window);
        if (window == 0) {
            window = 6;
            in += 2;
        } else {
            window -= 2;
            in += 1;
        }
    }
    return packed;
}

// Groups of five bytes from one 8-byte big-endian load each: its top 40
// bits are the group's 20 pixels, and the four windows are whole 10-bit
// fields of it. The load stays inside the line's bytes.
int32_t PackGroupsByWord(unsigned char* bytes, int32_t inputBytes, int32_t& in, int32_t packed) noexcept {
    for (; inputBytes - in >= 8; in += 5) {
        const uint64_t group = LoadBe64(bytes + in);
        bytes[packed] = PackWindow(static_cast<unsigned>(group >> 54));
        bytes[packed + 1] = PackWindow(static_cast<unsigned>(group >> 44));
        bytes[packed + 2] = PackWindow(static_cast<unsigned>(group >> 34));
        bytes[packed + 3] = PackWindow(static_cast<unsigned>(group >> 24));
        packed += 4;
    }
    return packed;
}

#if INKBAND_HAVE_SSSE3
// Twenty input bytes (four groups) a step, sixteen packed bytes out. A byte
// shuffle places each window's two input bytes in a 16-bit lane, big end
// first; a multiply by 1, 4, 16 or 64 and a shift by 6 leave the window's
// ten bits, five digits a..e. Then, per lane:
//   3b + c and 3d + e:   w - ((w >> 2) & 0x33)        (4x + y - x per pair)
//   9(3b + c) + 3d + e:  p - 7 ((p >> 4) & 0x0F)
//   81a + the rest:      q - 175 (q >> 8)
// and 0 where a digit is 3 (both of its bits set). The windows of bytes
// 10..19 sit in a load at +10 as those of bytes 0..9 sit in the first.
// Loads end at byte in + 26, inside the line; the packed bytes overwrite
// bytes already read.
__attribute__((target("ssse3"))) int32_t PackGroupsSsse3(unsigned char* bytes, int32_t inputBytes, int32_t& in,
                                                         int32_t packed) noexcept {
    const __m128i pairs = _mm_setr_epi8(1, 0, 2, 1, 3, 2, 4, 3, 6, 5, 7, 6, 8, 7, 9, 8);
    const __m128i shifts = _mm_setr_epi16(1, 4, 16, 64, 1, 4, 16, 64);
    auto pack = [&](const unsigned char* at) __attribute__((target("ssse3"))) {
        const __m128i window = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), pairs), shifts), 6);
        const __m128i threes = _mm_and_si128(_mm_and_si128(window, _mm_srli_epi16(window, 1)), _mm_set1_epi16(0x155));
        const __m128i p = _mm_sub_epi16(window, _mm_and_si128(_mm_srli_epi16(window, 2), _mm_set1_epi16(0x33)));
        const __m128i q = _mm_sub_epi16(p, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 4), _mm_set1_epi16(0x0F)),
                                                           _mm_set1_epi16(7)));
        const __m128i value = _mm_sub_epi16(q, _mm_mullo_epi16(_mm_srli_epi16(q, 8), _mm_set1_epi16(175)));
        return _mm_and_si128(value, _mm_cmpeq_epi16(threes, _mm_setzero_si128()));
    };
    for (; inputBytes - in >= 26; in += 20) {
        const __m128i first = pack(bytes + in);
        const __m128i second = pack(bytes + in + 10);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + packed), _mm_packus_epi16(first, second));
        packed += 16;
    }
    return packed;
}
#endif

enum class GroupLoop { kBytes, kWords, kVectors };

// The packing around the chosen group loop: leading bytes cleared, counts
// updated.
template <GroupLoop kLoop>
void PackLine(WorkingLine& line) noexcept {
    unsigned char* bytes = line.data;
    int32_t packed = 0;
    if (!IsBlankLine(line)) {
        ZeroFill(bytes, line.leadingBlank >> kTernaryShift);
        // Bytes up to the one holding the last declared pixel; at least 1,
        // since the span is not empty.
        const int32_t inputBytes = ((line.pixelCount - line.trailingBlank - 1) >> kTernaryShift) + 1;
        int32_t in = 0;
#if INKBAND_HAVE_SSSE3
        if constexpr (kLoop == GroupLoop::kVectors) packed = PackGroupsSsse3(bytes, inputBytes, in, packed);
#endif
        if constexpr (kLoop != GroupLoop::kBytes) packed = PackGroupsByWord(bytes, inputBytes, in, packed);
        packed = PackGroupsAndTail(bytes, in, packed, inputBytes);
    }
    line.pixelCount = packed << kTernaryShift;
    line.leadingBlank = FirstNonZeroByte(bytes, 0, packed) << kTernaryShift;
    line.trailingBlank = 0;
}

}  // namespace

static_assert(kTernaryPackTable[0x3FF] == 0 && kTernaryPackTable[0x2AA] == 242);

// Five 2-bit pixels make one packed byte, base 3, first pixel the most
// significant digit; a group holding a 3 packs to 0. Five input bytes (20
// pixels) give four packed bytes:
//
//   input   aaaaaaaa bbbbbbbb cccccccc dddddddd eeeeeeee
//   windows [a  +b2] [b6  +c4] [c4  +d6] [d2  + e]
//
// The packed bytes overwrite the start of the line: packed byte n is written
// after input bytes up to n + n / 4 + 1 have been read, so nothing is
// overwritten before it is used.
void PackTernaryLinePlain(WorkingLine& line) noexcept { PackLine<GroupLoop::kBytes>(line); }

void PackTernaryLineByWord(WorkingLine& line) noexcept { PackLine<GroupLoop::kWords>(line); }

void PackTernaryLineSsse3(WorkingLine& line) noexcept { PackLine<GroupLoop::kVectors>(line); }

ByteRange CapturedByteRange(const CallerPlane& plane, int16_t shift, bool ternaryPacked) noexcept {
    const WorkingLine line{plane.data, plane.pixelCount, plane.leadingBlank, plane.trailingBlank};
    if (IsBlankLine(line)) return {0, 0};
    const int32_t leadingBytes = line.leadingBlank >> shift;
    const int32_t inputBytes = DeclaredByteEnd(plane, shift);
    if (!(ternaryPacked && shift == kTernaryShift)) return {leadingBytes, inputBytes};
    // Packed byte n holds pixels 5n..5n+4; the cleared leading bytes hold
    // pixels 0..4 * leadingBytes - 1, so packed bytes below
    // 4 * leadingBytes / 5 are 0. Five input bytes pack into four.
    return {4 * leadingBytes / 5, (4 * inputBytes + 4) / 5};
}

void CapturePackedPlane(OutputContext& context, const CallerLine& line, const LinePlace& place, int plane) noexcept {
    const CallerPlane& caller = line.planes[plane];
    WorkingLine working{caller.data, caller.pixelCount, caller.leadingBlank, caller.trailingBlank};
    const KernelSet& kernels = *context.speed.kernels;
    if (!IsBlankLine(working)) kernels.packTernaryLine(working);
    StoreCapturedPlane(context, plane, working, place, kernels);
}

void CaptureLine(OutputContext& context, const CallerLine& line, const LinePlace& place) noexcept {
    const int planeCount = InputPlaneCount(context);
    const KernelSet& kernels = *context.speed.kernels;
    for (int i = 0; i < planeCount; ++i) CapturePlane(context, line, place, i, kernels);
}

}  // namespace inkband
