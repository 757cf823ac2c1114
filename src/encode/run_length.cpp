#include "encode/run_length.h"

#include <bit>
#include <cstring>

#include "core/byte_vectors.h"
#include "core/wire_format.h"

namespace inkband {

namespace {

constexpr unsigned char kRepeat128 = RepeatControl(kMaxRepeatBytes);
constexpr unsigned kLiteralFull = LiteralControl(kMaxLiteralBytes);
// A pair still joins a literal of at most 125 bytes.
constexpr unsigned kLiteralPairRoom = LiteralControl(kMaxLiteralBytes - 3);

// ------------------------------------------------------------ fast coder --
//
// Only a run of three or more equal bytes ever closes a literal, so the
// input is cut where such runs start, and each stretch between them, which
// holds runs of one and two bytes only, is coded as a unit:
//
//   stretch   pair pair pair | single ...... (runs of 1 and 2) ...... |
//   groups    FF a FF b FF c | literal(s)                              |
//
// With no literal open, leading pairs are repeat groups of two. The first
// single opens a literal that every following run joins until it holds 126
// or more bytes; a stretch rest of at most 127 bytes is therefore one
// literal. Where a literal reaches 126 or 127 bytes, the next runs decide:
// a single fills 127 to 128 and closes it (pairs after it are repeat groups
// again), a pair meeting 126 or 127 bytes opens a new literal.
//
// In a stretch no three neighbours are equal, so a run ends wherever a byte
// differs from the next one.

// Start of the first run of three equal bytes at or after `from`, or n.
inline int32_t FindTriple(const unsigned char* in, int32_t from, int32_t n) noexcept {
    int32_t i = from;
#if INKBAND_HAVE_SSE2
    // Byte k of the window starts a triple when it equals bytes k+1 and k+2;
    // the third load ends at in[i + 17].
    for (; n - i >= 34; i += 32) {
        const Bytes16 a = Load16(in + i), b = Load16(in + i + 1), c = Load16(in + i + 2);
        const Bytes16 d = Load16(in + i + 16), e = Load16(in + i + 17), f = Load16(in + i + 18);
        const uint32_t low = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
        const uint32_t high = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(d, e), _mm_cmpeq_epi8(e, f))));
        const uint32_t both = low | (high << 16);
        if (both != 0) return i + std::countr_zero(both);
    }
    for (; n - i >= 18; i += 16) {
        const Bytes16 a = Load16(in + i), b = Load16(in + i + 1), c = Load16(in + i + 2);
        const uint32_t bits = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
        if (bits != 0) return i + std::countr_zero(bits);
    }
#endif
    for (; n - i >= 3; ++i) {
        if (in[i] == in[i + 1] && in[i] == in[i + 2]) return i;
    }
    return n;
}

// End of the run of `value` that covers in[from - 1], from `from` on.
inline int32_t RunEnd(const unsigned char* in, int32_t from, int32_t n, unsigned char value) noexcept {
    int32_t i = from;
#if INKBAND_HAVE_SSE2
    const Bytes16 splat = Splat16(value);
    for (; n - i >= 16; i += 16) {
        const uint32_t equal = EqualBits(Load16(in + i), splat);
        if (equal != kAll16) return i + std::countr_zero(~equal);
    }
#endif
    while (i < n && in[i] == value) ++i;
    return i;
}

// A literal of `count` bytes (1..128): its control byte once, then the bytes.
inline int32_t WriteLiteral(unsigned char* out, const unsigned char* in, int32_t count) noexcept {
    out[0] = LiteralControl(count);
    CopyShort(out + 1, in, count);
    return count + 1;
}

#if INKBAND_HAVE_SSE2
// Bit k: in[k] equals in[k + 1], for k 0..63. Reads in[0, 65).
inline uint64_t NeighbourBits(const unsigned char* in) noexcept {
    uint64_t bits = 0;
    for (int32_t k = 0; k < 64; k += 16) bits |= uint64_t{EqualBits(Load16(in + k), Load16(in + k + 1))} << k;
    return bits;
}

// The stretch in[0, count) of at most 32 bytes, with no literal open,
// without a branch on its contents: its leading pairs are the input with
// every even byte replaced by the repeat control FF, and the rest, which
// starts with a single, is one literal. `equal` holds the neighbour compares
// from in[0] on (bit k: in[k] equals in[k + 1]; in a stretch a pair starts
// at k where it is set). Reads in[0, 64) and writes out[0, 65), the bytes
// beyond the groups it returns being scratch that later groups overwrite:
// the caller makes sure both lie inside the buffers.
inline int32_t EncodeShortStretch(unsigned char* out, const unsigned char* in, int32_t count, uint64_t equal) noexcept {
    // Leading pairs end at the first even position that starts none, or at
    // the stretch's end.
    const auto pairBytes = static_cast<int32_t>(std::countr_zero((~equal & 0x55555555u) | (uint64_t{1} << count)));
    const Bytes16 evenControls = _mm_set1_epi16(RepeatControl(2));
    Store16(out, _mm_or_si128(Load16(in), evenControls));
    Store16(out + 16, _mm_or_si128(Load16(in + 16), evenControls));
    const int32_t rest = count - pairBytes;
    out[pairBytes] = LiteralControl(rest);
    Store16(out + pairBytes + 1, Load16(in + pairBytes));
    Store16(out + pairBytes + 17, Load16(in + pairBytes + 16));
    return pairBytes + rest + (rest > 0 ? 1 : 0);
}
#endif

// Codes the stretch in[p, end) with no literal open on entry; returns the
// bytes written. The stretch holds runs of one and two bytes only, and
// in[end - 1] differs from in[end] when end < n.
int32_t EncodeStretch(unsigned char* out, const unsigned char* in, int32_t p, int32_t end) noexcept {
    int32_t o = 0;
    while (p < end) {
        // Pairs with no literal open: repeat groups of two.
        while (end - p >= 2 && in[p] == in[p + 1]) {
            out[o] = RepeatControl(2);
            out[o + 1] = in[p];
            o += 2;
            p += 2;
        }
        if (p >= end) break;
        // A single opens a literal at `start`; every run joins it up to 126
        // or 127 bytes.
        int32_t start = p;
        while (true) {
            if (end - start <= kMaxLiteralBytes - 1) return o + WriteLiteral(out + o, in + start, end - start);
            // The first run boundary at or after start + 126: a pair at
            // start + 125 carries the literal to 127 bytes.
            int32_t boundary = start + 126 + (in[start + 125] == in[start + 126] ? 1 : 0);
            if (boundary - start == 126 && in[boundary] != in[boundary + 1]) ++boundary;  // a single joins: 127
            const bool singleFollows = boundary + 1 == end || in[boundary] != in[boundary + 1];
            if (boundary - start == kMaxLiteralBytes - 1 && singleFollows) {
                // The single fills the literal to 128 bytes and closes it.
                o += WriteLiteral(out + o, in + start, kMaxLiteralBytes);
                p = boundary + 1;
                break;
            }
            // A pair meets a literal of 126 or 127 bytes: it opens the next one.
            o += WriteLiteral(out + o, in + start, boundary - start);
            start = boundary;
        }
    }
    return o;
}

}  // namespace

#if INKBAND_HAVE_SSE2
// The last 1 to 64 bytes of the input, from a run start with no literal
// open, through the window path: they are copied into a scratch buffer
// followed by bytes that differ from each other and from the last input
// byte, so that the window's loads stay inside the scratch and see no pair
// or run beyond the input; the groups are made in scratch and copied out.
int32_t EncodeTail(unsigned char* out, const unsigned char* in, int32_t count) noexcept {
    alignas(16) unsigned char bytes[128];
    alignas(16) unsigned char coded[192];
    std::memcpy(bytes, in, static_cast<std::size_t>(count));
    for (int32_t k = count; k < 128; ++k) bytes[k] = static_cast<unsigned char>(bytes[count - 1] + 1 + (k - count));
    const uint64_t equal = NeighbourBits(bytes);
    uint64_t triples = equal & (equal >> 1);
    int32_t p = 0;
    int32_t o = 0;
    while (p < count) {
        triples &= ~uint64_t{0} << p;
        const int32_t next = triples != 0 ? static_cast<int32_t>(std::countr_zero(triples)) : count;
        o += next - p <= 32 ? EncodeShortStretch(coded + o, bytes + p, next - p, equal >> p)
                            : EncodeStretch(coded + o, bytes, p, next);
        if (next >= count) break;
        // The run ends inside the input: the byte after it differs.
        const auto end = next + static_cast<int32_t>(std::countr_zero(~equal >> next)) + 1;
        coded[o++] = RepeatControl(end - next);
        coded[o++] = bytes[next];
        p = end;
    }
    std::memcpy(out, coded, static_cast<std::size_t>(o));
    return o;
}
#endif

// Writes the run of `run` bytes `value` (at least 3) with no literal open:
// repeat groups of 128 and one for the rest. A rest of one byte is left to
// open the next stretch: the result is the input position to go on from.
inline int32_t WriteRun(unsigned char* output, int32_t& o, unsigned char value, int32_t end, int32_t run) noexcept {
    for (; run > kMaxRepeatBytes; run -= kMaxRepeatBytes) {
        output[o++] = kRepeat128;
        output[o++] = value;
    }
    if (run == 1) return end - 1;
    output[o++] = RepeatControl(run);
    output[o++] = value;
    return end;
}

// Stretches between runs of three or more, and those runs as repeat groups
// of at most 128; a run's one-byte remainder (128k + 1 bytes) opens the next
// stretch as its first single. While 65 bytes of input and of room are
// left, the neighbour compares of a 64-byte window give the runs of three
// that start in it, the pairs of the stretches before them and the runs'
// ends, for as many stretches and runs as the window holds; the last 64
// bytes or fewer go the same way through a scratch copy.
uint16_t EncodeRuns(unsigned char* output, const unsigned char* input, uint16_t n) noexcept {
    const int32_t length = n;
    [[maybe_unused]] const int32_t room = EncodedBound(length);
    int32_t p = 0;
    int32_t o = 0;
#if INKBAND_HAVE_SSE2
    while (length - p >= 65 && room - o >= 65) {
        const int32_t base = p;
        const uint64_t equal = NeighbourBits(input + base);
        // Bit k: a run of three starts at k (k up to 62).
        uint64_t triples = equal & (equal >> 1);
        if (triples == 0) {
            // A stretch of 63 bytes or more: up to the next run of three.
            const int32_t triple = FindTriple(input, p, length);
            o += EncodeStretch(output + o, input, p, triple);
            if (triple >= length) return static_cast<uint16_t>(o);
            const int32_t end = RunEnd(input, triple + 3, length, input[triple]);
            p = WriteRun(output, o, input[triple], end, end - triple);
            continue;
        }
        int32_t at = 0;  // window position of p
        while (true) {
            const auto offset = static_cast<int32_t>(std::countr_zero(triples));
            const int32_t count = offset - at;
            if (count <= 32) {
                o += EncodeShortStretch(output + o, input + p, count, equal >> at);
            } else {
                o += EncodeStretch(output + o, input, p, p + count);
            }
            const unsigned char value = input[base + offset];
            const uint64_t breaks = ~equal >> offset;
            if (breaks == 0) {
                // The run goes on past the window.
                const int32_t end = RunEnd(input, base + 65, length, value);
                p = WriteRun(output, o, value, end, end - (base + offset));
                break;
            }
            const auto end = offset + static_cast<int32_t>(std::countr_zero(breaks)) + 1;  // at most 64
            output[o++] = RepeatControl(end - offset);
            output[o++] = value;
            at = end;
            p = base + at;
            if (at >= 63) break;
            triples &= ~uint64_t{0} << at;
            if (triples == 0 || length - p < 64 || room - o < 65) break;
        }
    }
    if (p < length && length - p <= 64) return static_cast<uint16_t>(o + EncodeTail(output + o, input + p, length - p));
#endif
    while (p < length) {
        const int32_t triple = FindTriple(input, p, length);
        o += EncodeStretch(output + o, input, p, triple);
        if (triple >= length) break;
        const int32_t end = RunEnd(input, triple + 3, length, input[triple]);
        p = WriteRun(output, o, input[triple], end, end - triple);
    }
    return static_cast<uint16_t>(o);
}

// One pass over the input, a run of equal bytes at a time. A literal group
// stays open while single bytes and pairs join it; its control byte holds its
// length minus 1 and is raised in place. Runs of three or more close it.
uint16_t EncodeRunsPlain(unsigned char* output, const unsigned char* input, uint16_t n) noexcept {
    const int32_t length = n;
    int32_t in = 0;
    int32_t out = 0;
    int32_t literal = -1;  // position of the open literal's control byte, -1 when none

    while (in < length) {
        const unsigned char value = input[in];
        int32_t run = 1;
        while (in + run < length && input[in + run] == value) ++run;
        in += run;

        if (literal >= 0) {
            if (run == 1) {
                ++output[literal];
                output[out++] = value;
                if (output[literal] == kLiteralFull) literal = -1;
                continue;
            }
            if (run == 2) {
                if (output[literal] <= kLiteralPairRoom) {
                    output[literal] = static_cast<unsigned char>(output[literal] + 2);
                } else {
                    literal = out;  // the pair opens a literal of its own
                    output[out++] = LiteralControl(2);
                }
                output[out++] = value;
                output[out++] = value;
                continue;
            }
            literal = -1;  // a run of three or more closes the literal
        }

        for (; run > kMaxRepeatBytes; run -= kMaxRepeatBytes) {
            output[out++] = kRepeat128;
            output[out++] = value;
        }
        if (run == 1) {
            literal = out;
            output[out++] = LiteralControl(1);
        } else {
            output[out++] = RepeatControl(run);
        }
        output[out++] = value;
    }
    return static_cast<uint16_t>(out);
}

}  // namespace inkband
