#include "printpath/stages/halftone.h"

#include <algorithm>
#include <cstring>

namespace inkband::printpath {

namespace {

// One value unit is 1/256 of a level step; the error is kept in 1/16 units.
constexpr int kLevelShift = 8;
constexpr int kErrorShift = 4;
// Planes walked together: two chains of error keep the processor busy
// while their locals still fit its registers.
constexpr int kPlanesAWalk = 2;

// What the diffusion of one plane's line needs at hand.
template <typename ToneValue>
struct Walk {
    const ToneValue* tone;
    int32_t* errors;  // errors[x] for pixel x of the walk
    const unsigned char* tones;
    unsigned char* levels;
    int32_t top;
};

// One pixel of one plane: its level from its tone and the error that
// reaches it; returns the error it leaves.
template <typename ToneValue>
inline int32_t Quantise(const ToneValue* table, unsigned tone, int32_t arriving, int32_t top, unsigned char& level) {
    constexpr int32_t kHalf = 1 << (kLevelShift + kErrorShift - 1);
    const ToneValue entry = table[tone];
    // Paper and full ink neither take nor pass error: their value is
    // already a level, and the mask drops what arrives.
    const int32_t want = entry.value + (arriving & entry.passes);
    const int32_t quantised = std::clamp((want + kHalf) >> (kLevelShift + kErrorShift), 0, top);
    level = static_cast<unsigned char>(quantised);
    return ((want - (quantised << (kLevelShift + kErrorShift))) >> kErrorShift) & entry.passes;
}

// Diffuses the lines of N planes together, pixel by pixel, in the direction
// `kStep`. The walks are copied to locals first: the level stores (bytes)
// could otherwise alias them and have them read again for every pixel.
template <int N, int kStep, typename ToneValue>
void Diffuse(const Walk<ToneValue>* walks, int32_t width) {
    const ToneValue* table[N];
    int32_t* errors[N];
    const unsigned char* tones[N];
    unsigned char* levels[N];
    int32_t top[N];
    int32_t ahead[N];   // from the previous pixel along the line (7/16)
    int32_t below[N];   // for the pixel below the previous one (5/16 + 1/16 so far)
    int32_t before[N];  // the previous pixel's error
    const int32_t start = kStep > 0 ? 0 : width - 1;
    for (int p = 0; p < N; ++p) {
        table[p] = walks[p].tone;
        top[p] = walks[p].top;
        errors[p] = walks[p].errors + start;
        tones[p] = walks[p].tones + start;
        levels[p] = walks[p].levels + start;
        // The first pixel: nothing behind it on the next line.
        const int32_t error = Quantise(table[p], *tones[p], *errors[p], top[p], *levels[p]);
        below[p] = 5 * error;
        before[p] = error;
        ahead[p] = 7 * error;
    }
    for (int32_t n = 1; n < width; ++n) {
#pragma GCC unroll 2
        for (int p = 0; p < N; ++p) {
            tones[p] += kStep;
            levels[p] += kStep;
            errors[p] += kStep;
            const int32_t error = Quantise(table[p], *tones[p], *errors[p] + ahead[p], top[p], *levels[p]);
            // The pixel behind this one on the next line is now complete.
            errors[p][-kStep] = below[p] + 3 * error;
            below[p] = 5 * error + before[p];
            before[p] = error;
            ahead[p] = 7 * error;
        }
    }
    for (int p = 0; p < N; ++p) *errors[p] = below[p];
}

template <typename ToneValue>
void DiffuseAll(const Walk<ToneValue>* walks, int count, int32_t width, bool leftToRight) {
    if (count == 2) leftToRight ? Diffuse<2, 1>(walks, width) : Diffuse<2, -1>(walks, width);
    if (count == 1) leftToRight ? Diffuse<1, 1>(walks, width) : Diffuse<1, -1>(walks, width);
}

}  // namespace

Span NonZeroSpan(const unsigned char* levels, uint32_t width) {
    uint32_t first = 0;
    while (first + 8 <= width) {
        uint64_t word;
        std::memcpy(&word, levels + first, 8);
        if (word != 0) break;
        first += 8;
    }
    while (first < width && levels[first] == 0) ++first;
    if (first == width) return {static_cast<int32_t>(width), -1};
    uint32_t end = width;
    while (end >= first + 8) {
        uint64_t word;
        std::memcpy(&word, levels + end - 8, 8);
        if (word != 0) break;
        end -= 8;
    }
    while (levels[end - 1] == 0) --end;
    return {static_cast<int32_t>(first), static_cast<int32_t>(end - 1)};
}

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
            const int32_t value = (tone * (plane.top << kLevelShift) + 127) / 255;
            plane.value[static_cast<std::size_t>(tone)] = value;
            plane.diffused[static_cast<std::size_t>(tone)] = {value << kErrorShift, tone == 0 || tone == 255 ? 0 : -1};
        }
        if (method == Halftone::kErrorDiffusion) plane.errors.assign(width, 0);
        planes_.push_back(std::move(plane));
    }
}

void LineHalftoner::Reduce(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y) {
    const auto count = planes_.size();
    if (method_ == Halftone::kOrderedDither) {
        unsigned thresholds[16];
        for (uint32_t x = 0; x < 16; ++x) thresholds[x] = DitherThreshold(x, y);
        for (std::size_t i = 0; i < count; ++i) {
            if (tones[i] == nullptr) continue;
            const Plane& plane = planes_[i];
            for (uint32_t x = 0; x < width_; ++x) {
                const int32_t level = (plane.value[tones[i][x]] + static_cast<int32_t>(thresholds[x & 15])) >> kLevelShift;
                levels[i][x] = static_cast<unsigned char>(std::min(level, plane.top));
            }
            spans[i] = NonZeroSpan(levels[i], width_);
        }
        return;
    }
    // The walk runs from the first to the last pixel with ink in any plane.
    int32_t first = static_cast<int32_t>(width_);
    int32_t last = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (tones[i] == nullptr) continue;
        const Span span = NonZeroSpan(tones[i], width_);
        first = std::min(first, span.first);
        last = std::max(last, span.last);
    }
    Walk<ToneValue> walks[kPlanesAWalk];
    int active = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (tones[i] == nullptr) continue;
        Plane& plane = planes_[i];
        // Paper outside the walk: no ink, and no error for the next line.
        if (first > last) {
            std::memset(levels[i], 0, width_);
        } else {
            std::memset(levels[i], 0, static_cast<std::size_t>(first));
            std::memset(levels[i] + last + 1, 0, width_ - static_cast<uint32_t>(last) - 1);
        }
        int32_t* errors = plane.errors.data();
        for (int32_t x = plane.dirty.first; x <= plane.dirty.last; ++x) {
            if (x < first || x > last) errors[x] = 0;
        }
        plane.dirty = Span{first, last};
        if (first > last) continue;
        walks[active++] = Walk<ToneValue>{plane.diffused.data(), errors + first, tones[i] + first, levels[i] + first, plane.top};
        if (active == kPlanesAWalk) {
            DiffuseAll(walks, active, last - first + 1, leftToRight_);
            active = 0;
        }
    }
    DiffuseAll(walks, active, last - first + 1, leftToRight_);
    for (std::size_t i = 0; i < count; ++i) {
        if (tones[i] == nullptr) continue;
        spans[i] = first > last ? Span{static_cast<int32_t>(width_), -1} : NonZeroSpan(levels[i], width_);
    }
    leftToRight_ = !leftToRight_;
}

}  // namespace inkband::printpath
