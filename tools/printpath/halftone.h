// Tone lines (0 no ink to 255 full ink) reduced to a plane's levels
// 0 .. levels - 1, one line at a time.
//
// Error diffusion (the default): serpentine Floyd-Steinberg. Each pixel's
// tone is quantised to the nearest level; what that leaves over goes 7/16
// to the next pixel along the line and 3/16, 5/16 and 1/16 to the three
// pixels below, the line being walked left to right and right to left in
// turn. One line of error per plane is carried. Pixels without ink (tone 0)
// and at full ink (tone 255) take level 0 and the top level as they stand
// and pass no error on, so that paper stays clean and solids stay solid.
//
// Ordered dither: a 16 x 16 threshold matrix from the bit-reversal rule;
// level = floor(tone x (levels - 1) / 255 + threshold).
#pragma once

#include <cstdint>
#include <vector>

namespace inkband::printpath {

enum class Halftone { kErrorDiffusion, kOrderedDither };

class PlaneHalftoner {
public:
    PlaneHalftoner(Halftone method, int levels, uint32_t width);

    // Starts a new page: no error carried, the first line left to right.
    void StartPage();

    // Reduces line `y` of tones to levels; returns the span of pixels that
    // are not 0 as [first, last], or first > last when the line is blank.
    struct Span {
        int32_t first;
        int32_t last;
    };
    Span Reduce(const unsigned char* tones, unsigned char* levels, uint32_t y);

private:
    Span Diffuse(const unsigned char* tones, unsigned char* levels);
    Span Dither(const unsigned char* tones, unsigned char* levels, uint32_t y);

    Halftone method_;
    int levels_;
    uint32_t width_;
    bool leftToRight_ = true;
    // Tone in steps of 1/256 level, for diffusion and dither.
    int32_t value_[256];
    // Error carried to the next line, in 1/16 of the value units, with a
    // cell of room on either side.
    std::vector<int32_t> errors_;
};

// The 16 x 16 ordered-dither threshold for pixel (x, y), 0 to 255.
unsigned DitherThreshold(uint32_t x, uint32_t y);

}  // namespace inkband::printpath
