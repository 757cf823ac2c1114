// Pages as pixel levels, turned into the caller's packed lines and into the
// plane rasters the printer must receive, computed a pixel at a time as an
// independent control for the module's whole-byte code.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inkband/output.h"
#include "kit/mode_catalog.h"
#include "support/job_runner.h"

namespace inkband::test {

struct ModeInfo {
    char entry = 'A';
    const kit::CatalogEntry* catalog = nullptr;
    bool tenPlanes = false;
    int16_t inputPlanes = 0;
    int16_t outputPlanes = 0;
    int16_t linesPerBand = 0;
    std::vector<int> levels;        // per input plane
    std::vector<int> bitsPerPixel;  // per input plane
    std::vector<bool> ternary;      // per input plane
    std::vector<unsigned char> letters;  // per output plane
};

ModeInfo DescribeMode(char entry);

// One line: per input plane its pixel levels, or none for a null plane.
struct PixelPlane {
    bool present = false;
    std::vector<uint8_t> levels;
    int16_t leadingBlank = 0;   // declared; pixels outside the span are 0
    int16_t trailingBlank = 0;
};

struct PixelLine {
    int32_t lineNumber = 0;
    std::vector<PixelPlane> planes;
};

struct PixelPage {
    std::vector<PixelLine> lines;
    int32_t pageLines = 0;
};

using PlaneRasters = std::map<unsigned char, std::map<int64_t, decoder::Line>>;

// The caller's packed bytes of a page.
test::PageInput ToCallerPage(const ModeInfo& mode, const PixelPage& page);

// What the printer must receive for a page: per plane letter, the lines
// with data. A form-feed page drops its last band when that band does not
// lie wholly within the page length.
PlaneRasters ExpectedRasters(const ModeInfo& mode, const PixelPage& page, bool formFeed);

// Packs pixel levels at `bits` bits per pixel, first pixel in the top bits.
std::vector<unsigned char> PackPixels(const std::vector<uint8_t>& levels, int bits);

// A random page: lines with gaps, blank, sparse and dense planes.
PixelPage RandomPage(const ModeInfo& mode, std::mt19937& random, int width, int32_t firstLine, int lineCount,
                     bool formFeed);

// The decoded rasters keyed like ExpectedRasters (planes with no line are
// left out on both sides).
PlaneRasters Nonempty(const PlaneRasters& rasters);

}  // namespace inkband::test
