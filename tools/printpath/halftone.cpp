#include "printpath/halftone.h"

#include <algorithm>
#include <cstring>

namespace inkband::printpath {

namespace {

// One value unit is 1/256 of a level step; the error is kept in 1/16 units.
constexpr int kLevelShift = 8;
constexpr int kErrorShift = 4;

}  // namespace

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

PlaneHalftoner::PlaneHalftoner(Halftone method, int levels, uint32_t width)
    : method_(method), levels_(levels), width_(width), errors_(static_cast<std::size_t>(width) + 2, 0) {
    const int32_t top = (levels - 1) << kLevelShift;
    for (int tone = 0; tone < 256; ++tone) value_[tone] = (tone * top + 127) / 255;
}

void PlaneHalftoner::StartPage() {
    std::fill(errors_.begin(), errors_.end(), 0);
    leftToRight_ = true;
}

PlaneHalftoner::Span PlaneHalftoner::Reduce(const unsigned char* tones, unsigned char* levels, uint32_t y) {
    return method_ == Halftone::kErrorDiffusion ? Diffuse(tones, levels) : Dither(tones, levels, y);
}

PlaneHalftoner::Span PlaneHalftoner::Dither(const unsigned char* tones, unsigned char* levels, uint32_t y) {
    Span span{static_cast<int32_t>(width_), -1};
    unsigned thresholds[16];
    for (uint32_t x = 0; x < 16; ++x) thresholds[x] = DitherThreshold(x, y);
    const int top = levels_ - 1;
    for (uint32_t x = 0; x < width_; ++x) {
        const int level = std::min(top, static_cast<int>((value_[tones[x]] + static_cast<int32_t>(thresholds[x & 15])) >> kLevelShift));
        levels[x] = static_cast<unsigned char>(level);
        if (level != 0) {
            span.first = std::min(span.first, static_cast<int32_t>(x));
            span.last = static_cast<int32_t>(x);
        }
    }
    return span;
}

PlaneHalftoner::Span PlaneHalftoner::Diffuse(const unsigned char* tones, unsigned char* levels) {
    Span span{static_cast<int32_t>(width_), -1};
    const int32_t top = levels_ - 1;
    const int32_t half = 1 << (kLevelShift + kErrorShift - 1);
    // errors_[x + 1] holds the error that pixel x of this line receives from
    // the line above; it is overwritten with what pixel x passes down.
    int32_t* const errors = errors_.data() + 1;
    const auto width = static_cast<int32_t>(width_);
    const int32_t step = leftToRight_ ? 1 : -1;
    int32_t x = leftToRight_ ? 0 : width - 1;
    int32_t ahead = 0;    // from the previous pixel along the line (7/16)
    int32_t below = 0;    // for the pixel below the previous one (5/16 + 1/16 so far)
    int32_t before = 0;   // the previous pixel's error, for the pixel below and behind
    for (int32_t n = 0; n < width; ++n, x += step) {
        const unsigned tone = tones[x];
        int32_t error = 0;
        int32_t level;
        if (tone == 0) {
            level = 0;
        } else if (tone == 255) {
            level = top;
        } else {
            const int32_t want = (value_[tone] << kErrorShift) + errors[x] + ahead;
            level = std::clamp((want + half) >> (kLevelShift + kErrorShift), 0, top);
            error = (want - (level << (kLevelShift + kErrorShift))) >> kErrorShift;
        }
        levels[x] = static_cast<unsigned char>(level);
        if (level != 0) {
            span.first = std::min(span.first, x);
            span.last = std::max(span.last, x);
        }
        // The pixel behind this one on the next line is now complete.
        if (n > 0) errors[x - step] = below + 3 * error;
        below = 5 * error + before;
        before = error;
        ahead = 7 * error;
    }
    errors[x - step] = below;
    errors[-1] = 0;
    errors[width] = 0;
    leftToRight_ = !leftToRight_;
    return span;
}

}  // namespace inkband::printpath
