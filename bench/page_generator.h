// The benchmark's pages, made here from fixed seeds and formulas (no input
// files): a text page, a synthetic photo error-diffused to a plane's levels,
// a blank page and random bytes, each as the packed plane lines a driver core
// hands the module for one mode entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/mode_catalog.h"

namespace inkband::bench {

// A4 at 600 dpi is 4,960 pixels by 7,016 lines. The benchmark's pages are
// 2,048 lines (--lines sets another height): short enough that the page
// stays in the processor's caches, so that the per-line costs show rather
// than the memory's bandwidth, which on whole pages bounds memcpy and a
// blank page alike.
inline constexpr int kPageWidth = 4960;
inline constexpr int kPageLines = 2048;

enum class Content {
    kText,    // 1-bit text, about 7% coverage, in the K plane; other planes blank
    kPhoto,   // a synthetic continuous-tone photo, error-diffused per plane
    kBlank,   // every byte 0
    kRandom,  // random bytes
};

// One input plane: `lines` lines of `stride` bytes each, the packed pixels of
// `width` pixels at `bitsPerPixel`, first pixel in the top bits.
struct PlaneImage {
    int levels = 2;
    int bitsPerPixel = 1;
    int32_t stride = 0;
    std::vector<unsigned char> bytes;

    unsigned char* Line(int line) { return bytes.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(stride); }
    const unsigned char* Line(int line) const {
        return bytes.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(stride);
    }
};

struct Page {
    const kit::CatalogEntry* entry = nullptr;
    int width = 0;
    int lines = 0;
    std::vector<PlaneImage> planes;  // the entry's input planes

    std::size_t Bytes() const;  // all planes, all lines
};

// A page for `entry` (its input planes, bit depths and levels), with the
// levels of its 4-bit planes replaced by `levelsOf4Bit` when that is not 0.
Page MakePage(const kit::CatalogEntry& entry, Content content, int width, int lines, int levelsOf4Bit = 0);

// Share of non-zero pixels in a plane, for the table's notes.
double Coverage(const PlaneImage& plane, int width, int lines);

}  // namespace inkband::bench
