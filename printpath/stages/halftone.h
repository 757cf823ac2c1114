// Tone lines (0 no ink to 255 full ink) reduced to each plane's levels
// 0 .. levels - 1, one line at a time.
//
// Error diffusion (the default): serpentine Floyd-Steinberg. Each pixel's
// tone is quantised to the nearest level; what that leaves over goes 7/16
// to the next pixel along the line and 3/16, 5/16 and 1/16 to the three
// pixels below, the line being walked left to right and right to left in
// turn. One line of error per plane is carried. Pixels without ink (tone 0)
// and at full ink (tone 255) take level 0 and the top level as they stand
// and pass no error on, so that paper stays clean and solids stay solid.
// The planes of a line are diffused four together, one 16-bit vector lane
// each, only between the first and the last pixel with ink in any of them:
// the paper around that takes and passes no error. What goes pixel after
// pixel is four vector operations; the values, the errors for the next
// line and the levels are worked out before and after it, eight pixels at
// a time.
//
// Ordered dither: a 16 x 16 threshold matrix from the bit-reversal rule;
// level = floor(tone x (levels - 1) / 255 + threshold).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace inkband::printpath {

enum class Halftone { kErrorDiffusion, kOrderedDither };

// The pixels of a line that are not 0: [first, last], or first > last when
// the line is blank.
struct Span {
    int32_t first;
    int32_t last;
};

// The span of non-zero bytes of `levels` (`width` of them).
Span NonZeroSpan(const unsigned char* levels, uint32_t width);

// The span of the `count` bytes at `bytes` that are not `value`.
Span SpanOtherThan(const unsigned char* bytes, uint32_t count, unsigned char value);

class LineHalftoner {
public:
    // One plane for each entry of `levels` (its number of levels, 2 to 16),
    // lines of `width` pixels. A new halftoner starts a page: no error
    // carried, the first line walked left to right.
    LineHalftoner(Halftone method, const std::vector<int>& levels, uint32_t width);

    // Reduces line `y`: plane i's tones[i] to levels[i] (width bytes each),
    // and its span of non-zero pixels to spans[i]. A plane whose tones are
    // null is left out.
    void Reduce(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y);

    // The same, for tones that are 0 outside `within` (which is not read)
    // and level lines that are those of the last call, unchanged since:
    // only the pixels that call left non-zero outside this line's reach go
    // back to 0, so that white runs cost next to nothing.
    void ReduceWithin(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y,
                      Span within);

private:
    struct Plane {
        int32_t top;                     // levels - 1
        std::array<int32_t, 256> value;  // tone in steps of 1/256 level
    };
    // Up to four planes diffused together: their error for the next line,
    // per pixel (from kErrorPad before the line) four 16-bit lanes.
    struct Group {
        int first;  // its first plane
        int count;  // its planes, 1 to 4
        std::vector<int16_t> errors;
        Span dirty{0, -1};  // the pixels whose errors may not be 0
        bool clean = true;  // every error is 0
    };

    void ReduceLine(const unsigned char* const* tones, unsigned char* const* levels, Span* spans, uint32_t y,
                    Span within, bool kept);
    void Diffuse(Group& group, const unsigned char* const* tones, unsigned char* const* levels, int32_t first,
                 int32_t last);

    Halftone method_;
    uint32_t width_;
    bool leftToRight_ = true;
    std::vector<Plane> planes_;
    std::vector<Group> groups_;
    std::vector<uint16_t> walk_;   // per pixel of the walk, four lanes: value, then the diffused value
    std::vector<uint16_t> paper_;  // per pixel of the walk, four lanes: all ones where no error passes
    std::vector<unsigned char> zeros_;  // tones of the lanes no plane fills
    std::vector<Span> written_;         // per plane, the span of its last level line
};

// The 16 x 16 ordered-dither threshold for pixel (x, y), 0 to 255.
unsigned DitherThreshold(uint32_t x, uint32_t y);

}  // namespace inkband::printpath
