#include "printpath/stages/halftone.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace inkband::printpath {

namespace {

// One value unit is 1/256 of a level step; the error is kept in 1/16 units.
constexpr int kLevelShift = 8;
// Planes diffused together, one 16-bit lane each, two pixels a vector.
constexpr int kLanes = 4;
// Pixels of zero error kept before and after a group's error line, and of
// spare room before and after the walk, so that eight pixels at a time may
// reach past either end.
constexpr int32_t kErrorPad = 8;
constexpr int32_t kWalkPad = 8;

// A tone's value, (tone x top x 256 + 127) / 255, is s + (s + 127) / 255
// for s = tone x top; the division is (s + 128) x 257 / 65536 for every s
// a plane of up to 16 levels has.
constexpr bool DivisionHolds() {
    for (int32_t s = 0; s <= 255 * 15; ++s) {
        if ((s + 127) / 255 != ((s + 128) * 257) >> 16) return false;
    }
    return true;
}
static_assert(DivisionHolds());

// The diffusion, in the integers of a plain Floyd-Steinberg: a pixel wants
// its value in 1/4096 level steps (16 v) plus the error that reaches it
// (from the line above, and 7/16 of the pixel before), takes the nearest
// level and leaves the rest in 1/256 steps, rounded down; paper and full ink
// take and pass none. Every error left stays within half a level, so the
// error reaching a pixel, 16 of them weighted, lies in [-2048, 2032], and a
// tone of 1 to 254 never wants below level 0 or beyond the top: the nearest
// level needs no clamp, and a pixel's "want + 2048" (w) fits 16 unsigned
// bits. Then the level is w >> 12 and the error left is t - 128 with
// t = (w >> 4) & 255; paper and full ink have t = 128 by their value. So
// the one chain from pixel to pixel is
//     w = base + (8t & pass) - (t & pass),  t of the pixel before,
// with base = 16 v + 2048 + (error from above - 896), the 896 taking back
// 7 x 128; and 8t & pass is (w >> 1) & (0x7F8 & pass): four operations.
inline __m128i Swap(__m128i pixels) { return _mm_shuffle_epi32(pixels, _MM_SHUFFLE(1, 0, 3, 2)); }
inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline void Store(void* at, __m128i value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); }

// One line's walk over the pixels first to last of a group's planes, in
// blocks of eight pixels of the walk.
struct Walk {
    const unsigned char* const* tones;  // per lane
    unsigned char* const* levels;       // per lane; null: not given
    __m128i top;                        // per lane, twice
    __m128i active;                     // per lane, twice: all ones where given
    int16_t* errors;                    // at pixel 0
    uint16_t* walk;                     // at the walk's pixel 0
    uint16_t* paper;
    int32_t first;
    int32_t last;
    int32_t count;
    bool leftToRight;
};

// Where block `block` starts on the sheet: its lowest pixel.
inline int32_t BlockStart(const Walk& w, int32_t block) {
    return w.leftToRight ? w.first + 8 * block : w.last - 8 * block - 7;
}

// Block `block`'s base values and paper masks, from the tones and the error
// from above, stored at each pixel's place in the walk. Returns whether
// every pixel of the block is paper or full ink in every lane.
inline bool Prepare(const Walk& w, int32_t block) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i round = _mm_set1_epi16(128);
    const __m128i thirds = _mm_set1_epi16(257);
    const __m128i half = _mm_set1_epi16(2048);
    const __m128i back = _mm_set1_epi16(896);
    const int32_t x = BlockStart(w, block);
    __m128i lanes[kLanes];
    const bool whole = x >= w.first && x + 7 <= w.last;
    for (int j = 0; j < kLanes; ++j) {
        if (whole) {
            lanes[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w.tones[j] + x));
        } else {
            unsigned char some[8] = {};
            const int32_t from = std::max(x, w.first);
            const int32_t to = std::min(x + 7, w.last);
            std::memcpy(some + (from - x), w.tones[j] + from, static_cast<std::size_t>(to - from + 1));
            lanes[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(some));
        }
    }
    const __m128i a = _mm_unpacklo_epi8(lanes[0], lanes[1]);
    const __m128i b = _mm_unpacklo_epi8(lanes[2], lanes[3]);
    const __m128i low = _mm_unpacklo_epi16(a, b);
    const __m128i high = _mm_unpackhi_epi16(a, b);
    const __m128i pairs[4] = {_mm_unpacklo_epi8(low, zero), _mm_unpackhi_epi8(low, zero),
                              _mm_unpacklo_epi8(high, zero), _mm_unpackhi_epi8(high, zero)};
    __m128i still = _mm_set1_epi16(-1);
    for (int k = 0; k < 4; ++k) {
        const int32_t at = x + 2 * k;  // the pair's first pixel
        const __m128i tone = pairs[k];
        const __m128i error = Load(w.errors + 4 * at);
        const __m128i s = _mm_mullo_epi16(tone, w.top);
        const __m128i value = _mm_add_epi16(s, _mm_mulhi_epu16(_mm_add_epi16(s, round), thirds));
        const __m128i none = _mm_or_si128(_mm_cmpeq_epi16(tone, zero), _mm_cmpeq_epi16(tone, full));
        const __m128i base = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(value, 4), half),
                                           _mm_andnot_si128(none, _mm_sub_epi16(error, back)));
        still = _mm_and_si128(still, none);
        if (w.leftToRight) {
            Store(w.walk + 4 * (at - w.first), base);
            Store(w.paper + 4 * (at - w.first), none);
        } else {
            Store(w.walk + 4 * (w.last - at - 1), Swap(base));
            Store(w.paper + 4 * (w.last - at - 1), Swap(none));
        }
    }
    return _mm_movemask_epi8(still) == 0xFFFF;
}

// The chain through `count` pixels from `at`, each base becoming its
// pixel's w; `w` is the w of the pixel before, and then of the last one.
inline __m128i Chain(uint16_t* walk, const uint16_t* paper, int32_t at, int32_t count, __m128i w) {
    const __m128i eights = _mm_set1_epi16(0x07F8);
    const __m128i ones = _mm_set1_epi16(0x00FF);
    for (int32_t i = at; i < at + count; ++i) {
        const __m128i base = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(walk + 4 * i));
        const __m128i none = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(paper + 4 * i));
        const __m128i eight = _mm_and_si128(_mm_srli_epi16(w, 1), _mm_andnot_si128(none, eights));
        const __m128i one = _mm_and_si128(_mm_srli_epi16(w, 4), _mm_andnot_si128(none, ones));
        w = _mm_add_epi16(_mm_sub_epi16(base, one), eight);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(walk + 4 * i), w);
    }
    return w;
}

// Eight levels of each lane from four vectors of two pixels (in the sheet's
// order), into `out` (eight bytes a lane).
inline void LevelsOf(const __m128i* pairs, unsigned char (*out)[8]) {
    const __m128i a = _mm_packus_epi16(_mm_srli_epi16(pairs[0], 12), _mm_srli_epi16(pairs[1], 12));
    const __m128i b = _mm_packus_epi16(_mm_srli_epi16(pairs[2], 12), _mm_srli_epi16(pairs[3], 12));
    const __m128i c = _mm_unpacklo_epi8(a, b);
    const __m128i d = _mm_unpackhi_epi8(a, b);
    const __m128i e = _mm_unpacklo_epi8(c, d);
    const __m128i f = _mm_unpackhi_epi8(c, d);
    Store(out[0], _mm_unpacklo_epi8(e, f));
    Store(out[2], _mm_unpackhi_epi8(e, f));
}

// Block `block`'s levels and its errors for the next line, from the walk's
// w (the pixels after the block must have theirs). Lanes not given keep the
// errors they had.
template <bool kAllActive>
inline void Finish(const Walk& w, int32_t block) {
    const __m128i bits = _mm_set1_epi16(0xFF);
    const __m128i nine = _mm_set1_epi16(9 * 128);
    const auto t = [&](int32_t i) { return _mm_and_si128(_mm_srli_epi16(Load(w.walk + 4 * i), 4), bits); };
    const int32_t start = 8 * block;
    __m128i pairs[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t at = start + 2 * k;
        pairs[k] = Load(w.walk + 4 * at);
        if (at >= w.count) continue;
        // The error below this pixel: 1/16 of the one before, 5/16 of its
        // own, 3/16 of the next one's, in 1/16 steps.
        const __m128i before = t(at - 1);
        const __m128i own = t(at);
        const __m128i next = t(at + 1);
        __m128i below = _mm_add_epi16(_mm_add_epi16(before, _mm_add_epi16(_mm_slli_epi16(own, 2), own)),
                                      _mm_add_epi16(_mm_slli_epi16(next, 1), next));
        below = _mm_sub_epi16(below, nine);
        int16_t* cell = w.errors + 4 * (w.leftToRight ? w.first + at : w.last - at - 1);
        if (!w.leftToRight) below = Swap(below);
        if (at + 1 < w.count) {
            if (!kAllActive) below = _mm_or_si128(_mm_and_si128(below, w.active), _mm_andnot_si128(w.active, Load(cell)));
            Store(cell, below);
        } else {
            // The walk's last pixel alone.
            int16_t* own_cell = w.leftToRight ? cell : cell + 4;
            __m128i alone = w.leftToRight ? below : _mm_srli_si128(below, 8);
            if (!kAllActive) {
                const __m128i kept = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(own_cell));
                alone = _mm_or_si128(_mm_and_si128(alone, w.active), _mm_andnot_si128(w.active, kept));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(own_cell), alone);
        }
    }
    unsigned char block8[kLanes][8];
    if (w.leftToRight) {
        LevelsOf(pairs, block8);
    } else {
        const __m128i reversed[4] = {Swap(pairs[3]), Swap(pairs[2]), Swap(pairs[1]), Swap(pairs[0])};
        LevelsOf(reversed, block8);
    }
    const int32_t x = BlockStart(w, block);
    const int32_t from = std::max(x, w.first);
    const int32_t to = std::min(x + 7, w.last);
    for (int j = 0; j < kLanes; ++j) {
        if (w.levels[j] == nullptr) continue;
        if (from == x && to == x + 7) {
            std::memcpy(w.levels[j] + x, block8[j], 8);
        } else {
            std::memcpy(w.levels[j] + from, block8[j] + (from - x), static_cast<std::size_t>(to - from + 1));
        }
    }
}

// The whole walk, block by block: the next block's values are worked out
// and the last block's levels and errors while the chain goes through this
// one, so that the processor overlaps them with the chain's wait.
template <bool kAllActive>
void DiffuseWalk(const Walk& w) {
    const int32_t blocks = (w.count + 7) / 8;
    __m128i last = _mm_set1_epi16(2048);  // t = 128: no error before the first pixel
    bool still = Prepare(w, 0);
    for (int32_t block = 0; block < blocks; ++block) {
        const bool nextStill = block + 1 < blocks && Prepare(w, block + 1);
        const int32_t at = 8 * block;
        if (still) {
            // No pixel takes or passes error: each w is its base.
            last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w.walk + 4 * std::min(at + 7, w.count - 1)));
        } else if (at + 8 <= w.count) {
            last = Chain(w.walk, w.paper, at, 8, last);
        } else {
            last = Chain(w.walk, w.paper, at, w.count - at, last);
        }
        if (block > 0) Finish<kAllActive>(w, block - 1);
        still = nextStill;
    }
    Finish<kAllActive>(w, blocks - 1);
}

// Whether any of `count` tones lies strictly between paper and full ink.
bool AnyMidTone(const unsigned char* tones, int32_t count) {
    const __m128i one = _mm_set1_epi8(1);
    int32_t x = 0;
    __m128i any = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        // tone + 1 takes 0 and 255 to 1 and 0; any other tone stays above 1.
        const __m128i tone = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tones + x));
        any = _mm_or_si128(any, _mm_subs_epu8(_mm_add_epi8(tone, one), one));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return true;
    for (; x < count; ++x) {
        if (tones[x] != 0 && tones[x] != 255) return true;
    }
    return false;
}

// Levels of tones that are paper or full ink: 0 and the top.
void SolidLevels(const unsigned char* tones, int32_t count, int32_t top, unsigned char* levels) {
    const __m128i full = _mm_set1_epi8(static_cast<char>(-1));
    const __m128i level = _mm_set1_epi8(static_cast<char>(top));
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i tone = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tones + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x), _mm_and_si128(_mm_cmpeq_epi8(tone, full), level));
    }
    for (; x < count; ++x) levels[x] = static_cast<unsigned char>(tones[x] == 255 ? top : 0);
}

// The span of the `width` bytes at `bytes` other than `value`: 64 bytes a
// step, XORed with it and ORed into one test, from each end; then words of
// eight and bytes.
inline Span SpanOf(const unsigned char* bytes, uint32_t width, unsigned char value) {
    const __m128i other = _mm_set1_epi8(static_cast<char>(value));
    const uint64_t pattern = uint64_t{value} * 0x0101010101010101ull;
    const auto any64 = [bytes, other](uint32_t at) {
        const auto* in = reinterpret_cast<const __m128i*>(bytes + at);
        const __m128i all = _mm_or_si128(_mm_or_si128(_mm_xor_si128(_mm_loadu_si128(in), other),
                                                      _mm_xor_si128(_mm_loadu_si128(in + 1), other)),
                                         _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(in + 2), other),
                                                      _mm_xor_si128(_mm_loadu_si128(in + 3), other)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())) != 0xFFFF;
    };
    uint32_t first = 0;
    while (first + 64 <= width && !any64(first)) first += 64;
    while (first + 8 <= width) {
        uint64_t word;
        std::memcpy(&word, bytes + first, 8);
        if (word != pattern) break;
        first += 8;
    }
    while (first < width && bytes[first] == value) ++first;
    if (first == width) return {static_cast<int32_t>(width), -1};
    uint32_t end = width;
    while (end >= first + 64 && !any64(end - 64)) end -= 64;
    while (end >= first + 8) {
        uint64_t word;
        std::memcpy(&word, bytes + end - 8, 8);
        if (word != pattern) break;
        end -= 8;
    }
    while (bytes[end - 1] == value) --end;
    return {static_cast<int32_t>(first), static_cast<int32_t>(end - 1)};
}

}  // namespace

Span NonZeroSpan(const unsigned char* levels, uint32_t width) { return SpanOf(levels, width, 0); }

Span SpanOtherThan(const unsigned char* bytes, uint32_t count, unsigned char value) { return SpanOf(bytes, count, value); }

unsigned DitherThreshold(uint32_t x, uint32_t y) {
    // Bits of x and x ^ y interleaved and reversed: the 16 x 16 Bayer matrix.
    const uint32_t a = x & 15;
    const uint32_t b = (x ^ y) & 15;
    unsigned value = 0;
    for (int bit = 0; bit < 4; ++bit) {
        value |= ((b >> bit) & 1u) << (7 - 2 * bit);
        value |= ((a >> bit) & 1u) << (6 - 2 * bit);
    }
    return value;
}

LineHalftoner::LineHalftoner(Halftone method, const std::vector<int>& levels, uint32_t width)
    : method_(method), width_(width) {
    for (const int count : levels) {
        Plane plane;
        plane.top = count - 1;
        for (int tone = 0; tone < 256; ++tone) {
            plane.value[static_cast<std::size_t>(tone)] = (tone * (plane.top << kLevelShift) + 127) / 255;
        }
        planes_.push_back(plane);
    }
    if (method != Halftone::kErrorDiffusion) return;
    const auto planes = static_cast<int>(levels.size());
    for (int first = 0; first < planes; first += kLanes) {
        Group group;
        group.first = first;
        group.count = std::min(kLanes, planes - first);
        group.errors.assign((static_cast<std::size_t>(width) + 2 * kErrorPad) * kLanes, 0);
        groups_.push_back(std::move(group));
    }
    walk_.assign((static_cast<std::size_t>(width) + 2 * kWalkPad) * kLanes, 0);
    paper_.assign(walk_.size(), 0);
    zeros_.assign(width, 0);
}

void LineHalftoner::Diffuse(Group& group, const unsigned char* const* tones, unsigned char* const* levels,
                            int32_t first, int32_t last) {
    const unsigned char* lanes[kLanes];
    unsigned char* out[kLanes] = {};
    int16_t tops[kLanes] = {};
    int16_t active[kLanes] = {};
    bool all = true;
    for (int j = 0; j < kLanes; ++j) {
        const int plane = group.first + j;
        const bool given = j < group.count && tones[plane] != nullptr;
        lanes[j] = given ? tones[plane] : zeros_.data();
        if (given) {
            out[j] = levels[plane];
            tops[j] = static_cast<int16_t>(planes_[static_cast<std::size_t>(plane)].top);
            active[j] = -1;
        }
        all = all && (given || j >= group.count);
    }
    if (std::all_of(std::begin(active), std::end(active), [](int16_t lane) { return lane == 0; })) return;
    int16_t* errors = group.errors.data() + kErrorPad * kLanes;
    const __m128i mask = _mm_set_epi16(active[3], active[2], active[1], active[0], active[3], active[2], active[1], active[0]);
    // Errors outside the walk go back to zero, in the planes given.
    for (int32_t x = group.dirty.first; x <= group.dirty.last; ++x) {
        if (x >= first && x <= last) {
            x = last;
            continue;
        }
        for (int j = 0; j < kLanes; ++j) {
            if (active[j] != 0) errors[kLanes * x + j] = 0;
        }
    }
    group.dirty = all ? Span{first, last}
                      : first > last ? group.dirty
                                     : Span{std::min(first, group.dirty.first), std::max(last, group.dirty.last)};
    if (first > last) {
        group.clean = group.clean || all;
        return;
    }

    const int32_t count = last - first + 1;
    // Paper and full ink alone: no error taken or passed, the levels by a
    // map, and no error for the next line.
    bool midTones = false;
    for (int j = 0; j < kLanes && !midTones; ++j) midTones = out[j] != nullptr && AnyMidTone(lanes[j] + first, count);
    if (!midTones) {
        if (!group.clean) {
            for (int32_t x = first; x <= last; ++x) {
                for (int j = 0; j < kLanes; ++j) {
                    if (active[j] != 0) errors[kLanes * x + j] = 0;
                }
            }
        }
        for (int j = 0; j < kLanes; ++j) {
            if (out[j] != nullptr) SolidLevels(lanes[j] + first, count, tops[j], out[j] + first);
        }
        group.clean = all;
        if (all) group.dirty = Span{0, -1};
        return;
    }
    group.clean = false;
    uint16_t* walk = walk_.data() + kWalkPad * kLanes;
    // No error before the first pixel nor after the last: t = 128.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(walk - kLanes), _mm_set1_epi16(2048));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(walk + kLanes * count), _mm_set1_epi16(2048));
    const Walk walkOf{lanes,
                      out,
                      _mm_set_epi16(tops[3], tops[2], tops[1], tops[0], tops[3], tops[2], tops[1], tops[0]),
                      mask,
                      errors,
                      walk,
                      paper_.data() + kWalkPad * kLanes,
                      first,
                      last,
                      count,
                      leftToRight_};
    if (all) {
        DiffuseWalk<true>(walkOf);
    } else {
        DiffuseWalk<false>(walkOf);
    }
}

void LineHalftoner::Reduce(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y) {
    ReduceLine(tones, levels, spans, y, Span{0, static_cast<int32_t>(width_) - 1}, false);
}

void LineHalftoner::ReduceWithin(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y,
                                 Span within) {
    ReduceLine(tones, levels, spans, y, within, true);
}

// `kept`: the level lines hold the last call's levels, 0 outside written_.
void LineHalftoner::ReduceLine(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y,
                               Span within, bool kept) {
    const auto count = planes_.size();
    if (written_.size() != count) written_.assign(count, Span{0, static_cast<int32_t>(width_) - 1});
    const auto blankSpan = Span{static_cast<int32_t>(width_), -1};
    within.first = std::max(within.first, 0);
    within.last = std::min(within.last, static_cast<int32_t>(width_) - 1);
    // Level 0 outside [first, last] of plane i's line: only what the last
    // line left there when the lines are kept, all of it otherwise.
    const auto clearOutside = [&](std::size_t i, int32_t first, int32_t last) {
        const Span dirty = kept ? written_[i] : Span{0, static_cast<int32_t>(width_) - 1};
        if (dirty.first > dirty.last) return;
        if (first > last) {
            std::memset(levels[i] + dirty.first, 0, static_cast<std::size_t>(dirty.last - dirty.first + 1));
            return;
        }
        if (dirty.first < first) {
            std::memset(levels[i] + dirty.first, 0, static_cast<std::size_t>(std::min(first, dirty.last + 1) - dirty.first));
        }
        if (dirty.last > last) {
            const int32_t from = std::max(last + 1, dirty.first);
            std::memset(levels[i] + from, 0, static_cast<std::size_t>(dirty.last - from + 1));
        }
    };
    // The span of non-zero pixels of plane i's levels from first to last.
    const auto spanOf = [&](std::size_t i, int32_t first, int32_t last) {
        if (first > last) return blankSpan;
        const Span span = NonZeroSpan(levels[i] + first, static_cast<uint32_t>(last - first + 1));
        return span.first > span.last ? blankSpan : Span{span.first + first, span.last + first};
    };
    if (method_ == Halftone::kOrderedDither) {
        // A tone of 0 takes level 0 whatever its threshold.
        unsigned thresholds[16];
        for (uint32_t x = 0; x < 16; ++x) thresholds[x] = DitherThreshold(x, y);
        for (std::size_t i = 0; i < count; ++i) {
            if (tones[i] == nullptr) continue;
            const Plane& plane = planes_[i];
            clearOutside(i, within.first, within.last);
            for (int32_t x = within.first; x <= within.last; ++x) {
                const int32_t level = (plane.value[tones[i][x]] + static_cast<int32_t>(thresholds[x & 15])) >> kLevelShift;
                levels[i][x] = static_cast<unsigned char>(std::min(level, plane.top));
            }
            spans[i] = spanOf(i, within.first, within.last);
            written_[i] = spans[i];
        }
        return;
    }
    // The walk runs from the first to the last pixel with ink in any plane.
    int32_t first = static_cast<int32_t>(width_);
    int32_t last = -1;
    if (within.first <= within.last) {
        for (std::size_t i = 0; i < count; ++i) {
            if (tones[i] == nullptr) continue;
            const Span span = NonZeroSpan(tones[i] + within.first, static_cast<uint32_t>(within.last - within.first + 1));
            if (span.first > span.last) continue;
            first = std::min(first, span.first + within.first);
            last = std::max(last, span.last + within.first);
        }
    }
    // Paper outside the walk: no ink, and no error for the next line.
    for (std::size_t i = 0; i < count; ++i) {
        if (tones[i] != nullptr) clearOutside(i, first, last);
    }
    for (Group& group : groups_) Diffuse(group, tones, levels, first, last);
    for (std::size_t i = 0; i < count; ++i) {
        if (tones[i] == nullptr) continue;
        spans[i] = spanOf(i, first, last);
        written_[i] = spans[i];
    }
    leftToRight_ = !leftToRight_;
}

}  // namespace inkband::printpath
