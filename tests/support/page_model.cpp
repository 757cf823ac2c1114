#include "support/page_model.h"

#include <algorithm>

#include "kit/mode_catalog.h"

namespace inkband::test {
using namespace kit;

namespace {

// Base-3 packing of a 3-level line: byte n holds pixels 5n..5n+4.
std::vector<unsigned char> PackTernary(const std::vector<uint8_t>& levels) {
    // Rounds up, so 7 pixels take 2 bytes; the second holds pixels 5 and 6 followed by three
    // zeros.
    std::vector<unsigned char> packed((levels.size() + 4) / 5, 0);
    for (std::size_t n = 0; n < packed.size(); ++n) {
        int value = 0;
        // The first pixel gets the highest weight, 81. Levels 2 1 0 0 1 give 162 + 27 + 1 = 190,
        // and five pixels of level 2 give 242, so levels 0 to 2 cannot overflow the byte.
        for (std::size_t k = 0; k < 5; ++k) {
            const std::size_t x = 5 * n + k;
            value = value * 3 + (x < levels.size() ? levels[x] : 0);
        }
        packed[n] = static_cast<unsigned char>(value);
    }
    return packed;
}

// Goes by the declared blank, not by the levels: a plane of zeros with a leadingBlank of 0 is not
// blank here and drops out of the expected rasters only after trimming.
bool Blank(const PixelPlane& plane) {
    return !plane.present || plane.leadingBlank == static_cast<int16_t>(plane.levels.size());
}

}  // namespace

// The entry must be in the catalog, because the lookup result is dereferenced unchecked. The
// returned ModeInfo keeps a pointer to that catalog entry, which ExpectedRasters reads later.
ModeInfo DescribeMode(char entry) {
    // The caller's view of the entry, written out apart from the module's
    // own tables, so that the expected rasters are an independent control.
    const CatalogEntry& e = *FindCatalogEntry(entry);
    ModeInfo mode;
    mode.entry = entry;
    mode.catalog = &e;
    mode.tenPlanes = e.tenPlanes;
    mode.inputPlanes = e.inputPlaneCount;
    mode.outputPlanes = e.outputPlaneCount;
    mode.linesPerBand = e.linesPerBand;
    for (int i = 0; i < mode.inputPlanes; ++i) {
        mode.levels.push_back(e.inputs[i].levels);
        mode.bitsPerPixel.push_back(e.inputs[i].bitsPerPixel);
        mode.ternary.push_back(e.inputs[i].packed);
    }
    for (int j = 0; j < mode.outputPlanes; ++j) mode.letters.push_back(e.outputs[j].letter);
    return mode;
}

std::vector<unsigned char> PackPixels(const std::vector<uint8_t>& levels, int bits) {
    const std::size_t perByte = static_cast<std::size_t>(8 / bits);
    std::vector<unsigned char> bytes((levels.size() + perByte - 1) / perByte, 0);
    for (std::size_t x = 0; x < levels.size(); ++x) {
        // With 2 bits per pixel, pixel 5 is the second of byte 1 and gets shift 8 - 2 * 2 = 4. A
        // level that needs more than `bits` bits would spill into the pixel before it, since
        // values are only ORed in.
        const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
        bytes[x / perByte] = static_cast<unsigned char>(bytes[x / perByte] | (levels[x] << shift));
    }
    return bytes;
}

test::PageInput ToCallerPage(const ModeInfo& mode, const PixelPage& page) {
    test::PageInput input;
    input.pageLines = page.pageLines;
    for (const PixelLine& line : page.lines) {
        test::LineInput caller;
        caller.lineNumber = line.lineNumber;
        for (int i = 0; i < mode.inputPlanes; ++i) {
            const PixelPlane& plane = line.planes[static_cast<std::size_t>(i)];
            test::PlaneBytes bytes;
            bytes.present = plane.present;
            bytes.pixelCount = static_cast<int16_t>(plane.levels.size());
            bytes.leadingBlank = plane.leadingBlank;
            bytes.trailingBlank = plane.trailingBlank;
            if (plane.present) {
                // The caller's buffer ends with the byte of the last declared
                // pixel.
                std::vector<unsigned char> all = PackPixels(plane.levels, mode.bitsPerPixel[static_cast<std::size_t>(i)]);
                const int end = bytes.pixelCount - bytes.trailingBlank;
                const int perByte = 8 / mode.bitsPerPixel[static_cast<std::size_t>(i)];
                all.resize(end <= 0 ? 0 : static_cast<std::size_t>((end - 1) / perByte + 1));
                bytes.bytes = std::move(all);
            }
            caller.planes.push_back(std::move(bytes));
        }
        input.lines.push_back(std::move(caller));
    }
    return input;
}

PlaneRasters ExpectedRasters(const ModeInfo& mode, const PixelPage& page, bool formFeed) {
    PlaneRasters rasters;
    // No line from 0 up falls in band -1, so this value drops nothing.
    int64_t droppedBand = -1;
    if (formFeed && !page.lines.empty()) {
        const int64_t lastBand = page.lines.back().lineNumber / mode.linesPerBand;
        // With 8 lines per band and a last line of 21, the last band is 2. A page length of 20
        // gives 20 / 8 = 2 and the band is dropped; a length of 24 gives 3 and it is kept.
        if (lastBand >= page.pageLines / mode.linesPerBand) droppedBand = lastBand;
    }
    for (const PixelLine& line : page.lines) {
        if (line.lineNumber / mode.linesPerBand == droppedBand) continue;
        for (int j = 0; j < mode.outputPlanes; ++j) {
            const OutputPlane& output = mode.catalog->outputs[j];
            const int input = output.inputPlane;
            const PixelPlane& plane = line.planes[static_cast<std::size_t>(input)];
            if (Blank(plane)) continue;
            std::vector<unsigned char> bytes;
            if (mode.tenPlanes) {
                std::vector<uint8_t> codes(plane.levels.size());
                for (std::size_t x = 0; x < codes.size(); ++x) {
                    // In a ten-plane mode the same input level can give a different code for each
                    // output plane, so the mapping takes j as well as the level and comes before
                    // packing.
                    codes[x] = static_cast<uint8_t>(OutputCode(*mode.catalog, j, plane.levels[x]));
                }
                bytes = PackPixels(codes, output.bitsPerPixel);
            } else if (mode.ternary[static_cast<std::size_t>(input)]) {
                bytes = PackTernary(plane.levels);
            } else {
                bytes = PackPixels(plane.levels, mode.bitsPerPixel[static_cast<std::size_t>(input)]);
            }
            decoder::Line trimmed = decoder::TrimTrailingZeros(bytes.data(), bytes.size());
            // The letter is created only when there is a line to store, so a plane without data
            // has no key at all, just as after Nonempty.
            if (!trimmed.empty()) rasters[mode.letters[static_cast<std::size_t>(j)]][line.lineNumber] = trimmed;
        }
    }
    return rasters;
}

// Map equality would count a letter with no lines as a difference, so such letters are not copied.
PlaneRasters Nonempty(const PlaneRasters& rasters) {
    PlaneRasters result;
    for (const auto& [letter, lines] : rasters) {
        if (!lines.empty()) result[letter] = lines;
    }
    return result;
}

// The page depends only on the arguments and the generator's state, so a seed reproduces it;
// adding or moving a draw changes everything after it. formFeed is looked at only once the lines
// are built, so it affects the page length alone.
PixelPage RandomPage(const ModeInfo& mode, std::mt19937& random, int width, int32_t firstLine, int lineCount,
                     bool formFeed) {
    // Returns 0 to n - 1. For n of 0 or less it returns 0 without drawing, which keeps empty
    // widths and windows from dividing by zero.
    auto below = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); };
    PixelPage page;
    int32_t lineNumber = firstLine;
    for (int l = 0; l < lineCount; ++l) {
        if (l > 0) {
            // Next line, a few lines on, or bands further.
            switch (below(6)) {
                case 0: lineNumber += 1 + below(3 * mode.linesPerBand); break;
                case 1: lineNumber += mode.linesPerBand * (1 + below(4)); break;
                case 2: lineNumber += 1 + below(400); break;
                default: lineNumber += 1; break;
            }
        }
        PixelLine line;
        line.lineNumber = lineNumber;
        for (int i = 0; i < mode.inputPlanes; ++i) {
            PixelPlane plane;
            const int levels = mode.levels[static_cast<std::size_t>(i)];
            // 0 is an absent plane, 1 a present plane of zeros, 2 to 4 noise, 5 to 7 runs of 6 to
            // 8 pixels, and 8 or 9 sparse dots.
            const int kind = below(10);
            plane.present = kind != 0;
            // A present plane may be up to a quarter narrower than the page: 48 to 64 pixels for a
            // width of 64.
            const int w = plane.present ? width - below(width / 4 + 1) : width;
            plane.levels.assign(static_cast<std::size_t>(w), 0);
            if (plane.present && kind > 1) {
                // Levels in a random window: dense noise, runs, or sparse dots;
                // now and then a level at or above the plane's count.
                const int from = below(w);
                const int to = from + below(w - from + 1);
                for (int x = from; x < to; ++x) {
                    int v = 0;
                    if (kind <= 4) v = below(levels);
                    else if (kind <= 7) v = (x / (1 + kind)) % levels;
                    else v = below(12) == 0 ? 1 + below(levels - 1) : 0;
                    if (mode.tenPlanes && below(40) == 0) v = levels + below(16 - levels);
                    plane.levels[static_cast<std::size_t>(x)] = static_cast<uint8_t>(v);
                }
            }
            // Declared blanks no larger than the zeros at each end.
            int first = 0;
            while (first < w && plane.levels[static_cast<std::size_t>(first)] == 0) ++first;
            int last = w - 1;
            while (last >= first && plane.levels[static_cast<std::size_t>(last)] == 0) --last;
            // In a plane of zeros only one of the two blanks may be nonzero, so together they
            // cannot exceed the width.
            if (first == w) {
                plane.leadingBlank = static_cast<int16_t>(below(2) ? w : 0);
                plane.trailingBlank = static_cast<int16_t>(plane.leadingBlank == 0 ? below(w + 1) : 0);
            } else {
                // With 10 pixels and data in 3 to 6, either blank can be 0 to 3, so the declared
                // span still covers the data.
                plane.leadingBlank = static_cast<int16_t>(below(first + 1));
                plane.trailingBlank = static_cast<int16_t>(below(w - last));
            }
            line.planes.push_back(std::move(plane));
        }
        page.lines.push_back(std::move(line));
    }
    const int32_t lastLine = page.lines.empty() ? 0 : page.lines.back().lineNumber;
    // About a third of form-feed pages end up to two bands, less one line, before the line after
    // the last one, so that the dropped band is exercised. For an early last line this can go
    // below zero, hence the clamp.
    page.pageLines = lastLine + 1 + (formFeed && below(3) == 0 ? -below(2 * mode.linesPerBand) : below(100));
    if (page.pageLines < 0) page.pageLines = 0;
    return page;
}

}  // namespace inkband::test
