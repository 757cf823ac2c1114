/*
 * Builds a page's packed input planes in memory and fills them by content kind. MakePage gets each
 * plane zeroed from EmptyPlane, then DrawText stamps glyphs into it, DiffusePhoto dithers a Scene
 * down to its levels, or generator output overwrites its bytes. PutPixel only ORs bits in, so both
 * drawing paths rely on that zeroed start. Each Random begins from a constant, for photo and
 * random pages mixed with the plane's index, so no state carries over between planes or pages.
 */
#include "page_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkband::bench {

namespace {

constexpr int kToneMax = 4095;  // continuous tone, 12 bits

// xorshift64*: a small generator whose sequence is the same everywhere.
struct Random {
    // Must start non-zero: shifts and XORs of 0 give 0, and the sequence would never leave it.
    uint64_t state;
    uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    // The remainder is taken unsigned, so the result lies in 0..n-1. n has to be positive, as 0
    // would divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// ORs the value in, so a pixel can be set once on a zeroed line; a second, different value would
// mix with the first. The value must fit in `bits`: at 2 bits, x = 1 and value 3 set 0x30.
void PutPixel(unsigned char* line, int x, int bits, int value) {
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    line[x / perByte] = static_cast<unsigned char>(line[x / perByte] | (value << shift));
}

int PixelOf(const unsigned char* line, int x, int bits) {
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    return (line[x / perByte] >> shift) & ((1 << bits) - 1);
}

PlaneImage EmptyPlane(const kit::InputPlane& input, int width, int lines, int levelsOf4Bit) {
    PlaneImage plane;
    plane.bitsPerPixel = input.bitsPerPixel;
    plane.levels = input.bitsPerPixel == 4 && levelsOf4Bit > 0 ? levelsOf4Bit : input.levels;
    // Rounded up to whole bytes: 4,961 pixels at 1 bit take 621 bytes, the last with 7 unused
    // bits.
    plane.stride = (width * plane.bitsPerPixel + 7) / 8;
    plane.bytes.assign(static_cast<std::size_t>(plane.stride) * static_cast<std::size_t>(lines), 0);
    return plane;
}

// ----------------------------------------------------------------- photo --

// The scene of one ink: smooth gradients, a few soft-edged discs and a
// fine texture, in tones 0..4095. Every ink has its own phases, so the
// planes differ as the separations of a colour photo do.
struct Scene {
    std::vector<int> alongX, alongY;  // separable gradients
    struct Disc {
        int cx, cy, radius, tone;
    };
    std::vector<Disc> discs;
    std::vector<int> texture;  // value noise, 64 x 64 cells of 16 pixels
    int base = 0;
    bool dark = false;  // a black ink: only the darkest tones

    // The tones of row y, x from 0 to tones.size() - 1.
    void Row(int y, std::vector<int>& tones) const {
        const int width = static_cast<int>(tones.size());
        const int cy = y >> 4, fy = y & 15;
        // Cell numbers wrap at 64, so the texture repeats every 1,024 pixels each way and the cx +
        // 1 and cy + 1 corners stay inside the table.
        auto at = [&](int i, int j) { return texture[static_cast<std::size_t>(((j & 63) << 6) | (i & 63))]; };
        for (int x = 0; x < width; ++x) {
            // Value noise: bilinear between the cell corners.
            const int cx = x >> 4, fx = x & 15;
            // Each pair of weights sums to 16, so after both directions the value is 256 times too
            // large, which the shift by 8 below undoes.
            const int top = at(cx, cy) * (16 - fx) + at(cx + 1, cy) * fx;
            const int bottom = at(cx, cy + 1) * (16 - fx) + at(cx + 1, cy + 1) * fx;
            tones[static_cast<std::size_t>(x)] = base + alongX[static_cast<std::size_t>(x)] +
                                                 alongY[static_cast<std::size_t>(y)] + ((top * (16 - fy) + bottom * fy) >> 8);
        }
        // Discs are painted in list order, so a later one covers or blends over an earlier one.
        for (const Disc& disc : discs) {
            const int dy = y - disc.cy;
            const int64_t r2 = int64_t{disc.radius} * disc.radius;
            const int64_t room = r2 - int64_t{dy} * dy;
            // The square of the disc's half-width on this row; at 0 or below the row misses the
            // disc, and the square root below is never taken of a negative number.
            if (room <= 0) continue;
            // A soft rim: the last tenth of the radius blends into what is behind.
            const int64_t inner = r2 * 81 / 100;
            // The extra 1 makes up for the truncated root. Pixels it adds beyond the rim are
            // dropped by the d2 test.
            const int half = static_cast<int>(std::sqrt(static_cast<double>(room))) + 1;
            for (int x = std::max(0, disc.cx - half); x <= std::min(width - 1, disc.cx + half); ++x) {
                const int dx = x - disc.cx;
                const int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy;
                if (d2 >= r2) continue;
                int& tone = tones[static_cast<std::size_t>(x)];
                if (d2 <= inner) {
                    tone = disc.tone;
                } else {
                    // The disc's weight falls from 256 at the inner edge towards 0 at the rim.
                    // With radius 100, r2 is 10000 and inner 8100, so d2 = 9050 gives 950 * 256 /
                    // 1900 = 128, an even mix.
                    const int64_t w = (r2 - d2) * 256 / (r2 - inner);
                    tone = static_cast<int>((disc.tone * w + tone * (256 - w)) / 256);
                }
            }
        }
        for (int& tone : tones) {
            // Needed because the sum can leave the range: a base of 1200 with both waves and the
            // texture at their lowest is 1200 - 700 - 600 - 350 = -450.
            tone = std::clamp(tone, 0, kToneMax);
            // Stretches 2400..4095 over the whole range, so 2400 becomes 0, 3000 becomes 1449 and
            // 4095 stays.
            if (dark) tone = tone < 2400 ? 0 : (tone - 2400) * kToneMax / (kToneMax - 2400);
        }
    }
};

// The draws from `random` happen in a fixed order, and adding, removing or moving one changes
// everything drawn after it. The width must be positive, since it is passed to Below; a line count
// of 0 is guarded with max.
Scene MakeScene(int ink, bool dark, int width, int lines) {
    Random random{0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(ink + 1)};
    Scene scene;
    scene.dark = dark;
    scene.base = 1200 + random.Below(900);
    // 1000 / 159 is about 6.29, close to a full turn in radians, so the waves can start almost
    // anywhere in their cycle.
    const double phaseX = random.Below(1000) / 159.0, phaseY = random.Below(1000) / 159.0;
    const double waveX = 2 + random.Below(3), waveY = 1 + random.Below(3);
    scene.alongX.resize(static_cast<std::size_t>(width));
    scene.alongY.resize(static_cast<std::size_t>(lines));
    for (int x = 0; x < width; ++x) {
        scene.alongX[static_cast<std::size_t>(x)] =
            static_cast<int>(700 * std::sin(phaseX + 2 * std::numbers::pi * waveX * x / width));
    }
    for (int y = 0; y < lines; ++y) {
        scene.alongY[static_cast<std::size_t>(y)] =
            static_cast<int>(600 * std::sin(phaseY + 2 * std::numbers::pi * waveY * y / std::max(lines, 1)));
    }
    for (int d = 0; d < 7; ++d) {
        // Braces fix the evaluation order from left to right, so each disc draws centre, radius
        // and tone in the same order with any compiler. Function arguments would not promise that.
        scene.discs.push_back({random.Below(width), random.Below(std::max(lines, 1)), 120 + random.Below(500),
                               random.Below(kToneMax + 1)});
    }
    scene.texture.resize(64 * 64);
    for (int& value : scene.texture) value = random.Below(700) - 350;
    return scene;
}

// Floyd-Steinberg error diffusion of the scene to the plane's levels, in
// integers, so that the page is the same on every run.
void DiffusePhoto(PlaneImage& plane, const Scene& scene, int width, int lines) {
    // The plane needs at least 2 levels, as the quantiser below divides by this.
    const int steps = plane.levels - 1;
    // Slot x + 1 belongs to pixel x. The spare slot at each end takes the error pushed past the
    // left and right edges, so the loop needs no edge tests.
    std::vector<int> current(static_cast<std::size_t>(width + 2), 0), next(current.size(), 0);
    std::vector<int> tones(static_cast<std::size_t>(width));
    for (int y = 0; y < lines; ++y) {
        // After the swap this buffer still holds the errors of the row just finished, which must
        // not be added a second time.
        std::fill(next.begin(), next.end(), 0);
        scene.Row(y, tones);
        unsigned char* line = plane.Line(y);
        for (int x = 0; x < width; ++x) {
            // Errors are kept in sixteenths, matching the weights 7, 3, 5 and 1, and divided only
            // when the pixel is reached.
            const int wanted = tones[static_cast<std::size_t>(x)] + current[static_cast<std::size_t>(x + 1)] / 16;
            // Rounds to the nearest level. With 3 levels, a wanted tone of 1500 gives (3000 +
            // 2047) / 4095 = 1, which stands for tone 2047, so an error of -547 is passed on.
            const int level = std::clamp((wanted * steps + kToneMax / 2) / kToneMax, 0, steps);
            const int error = wanted - level * kToneMax / steps;
            current[static_cast<std::size_t>(x + 2)] += 7 * error;
            next[static_cast<std::size_t>(x)] += 3 * error;
            next[static_cast<std::size_t>(x + 1)] += 5 * error;
            next[static_cast<std::size_t>(x + 2)] += error;
            if (level != 0) PutPixel(line, x, plane.bitsPerPixel, level);
        }
        std::swap(current, next);
    }
}

// ------------------------------------------------------------------ text --

// Glyphs as strokes in a 7 x 11 grid (5 pixels a step, 35 x 55 pixels): the
// top bit of each row's byte is the left column.
constexpr unsigned char kGlyphs[][11] = {
    {0x00, 0x00, 0x00, 0x38, 0x04, 0x3C, 0x44, 0x44, 0x3C, 0x00, 0x00},  // a
    {0x40, 0x40, 0x40, 0x78, 0x44, 0x44, 0x44, 0x44, 0x78, 0x00, 0x00},  // b
    {0x00, 0x00, 0x00, 0x38, 0x44, 0x40, 0x40, 0x44, 0x38, 0x00, 0x00},  // c
    {0x04, 0x04, 0x04, 0x3C, 0x44, 0x44, 0x44, 0x44, 0x3C, 0x00, 0x00},  // d
    {0x00, 0x00, 0x00, 0x38, 0x44, 0x7C, 0x40, 0x44, 0x38, 0x00, 0x00},  // e
    {0x18, 0x20, 0x20, 0x78, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00},  // f
    {0x00, 0x00, 0x00, 0x3C, 0x44, 0x44, 0x44, 0x3C, 0x04, 0x44, 0x38},  // g
    {0x40, 0x40, 0x40, 0x78, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00, 0x00},  // h
    {0x00, 0x10, 0x00, 0x30, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00, 0x00},  // i
    {0x00, 0x00, 0x00, 0x44, 0x6C, 0x54, 0x54, 0x44, 0x44, 0x00, 0x00},  // m
    {0x00, 0x00, 0x00, 0x78, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00, 0x00},  // n
    {0x00, 0x00, 0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00, 0x00},  // o
    {0x00, 0x00, 0x00, 0x78, 0x44, 0x44, 0x44, 0x78, 0x40, 0x40, 0x40},  // p
    {0x00, 0x00, 0x00, 0x58, 0x64, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00},  // r
    {0x00, 0x00, 0x00, 0x3C, 0x40, 0x38, 0x04, 0x04, 0x78, 0x00, 0x00},  // s
    {0x20, 0x20, 0x20, 0x78, 0x20, 0x20, 0x20, 0x24, 0x18, 0x00, 0x00},  // t
    {0x00, 0x00, 0x00, 0x44, 0x44, 0x44, 0x44, 0x4C, 0x34, 0x00, 0x00},  // u
    {0x7C, 0x40, 0x40, 0x40, 0x78, 0x40, 0x40, 0x40, 0x7C, 0x00, 0x00},  // E
    {0x38, 0x44, 0x40, 0x40, 0x38, 0x04, 0x04, 0x44, 0x38, 0x00, 0x00},  // S
    {0x7C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00, 0x00},  // T
};
constexpr int kGlyphCount = static_cast<int>(sizeof kGlyphs / sizeof kGlyphs[0]);
constexpr int kStroke = 5;          // pixels per grid step
constexpr int kAdvance = 7 * kStroke;  // a glyph and its spacing
constexpr int kLinePitch = 70;      // 8.4 points at 600 dpi
constexpr int kMargin = 600;        // one inch

// Justified lines of words in the page's margins, paragraphs between.
void DrawText(PlaneImage& plane, int width, int lines) {
    Random random{0x51ED270B27ULL};
    // The bound keeps all 55 rows of a glyph inside the plane, as the pixel writes below check
    // nothing.
    for (int top = kMargin / 2; top + 11 * kStroke < lines; top += kLinePitch) {
        if (random.Below(8) == 0) continue;  // a paragraph break
        // About one line in ten is cut short by up to half the page width, like the end of a
        // paragraph.
        const int right = width - kMargin - (random.Below(10) == 0 ? random.Below(width / 2) : 0);
        // The first glyph needs 600 + 35 <= width - 600, so a page under 1,235 pixels wide gets no
        // text.
        for (int x = kMargin; x + kAdvance <= right;) {
            const int letters = 2 + random.Below(8);
            for (int l = 0; l < letters && x + kAdvance <= right; ++l, x += kAdvance) {
                const unsigned char* glyph = kGlyphs[random.Below(kGlyphCount)];
                for (int row = 0; row < 11; ++row) {
                    for (int col = 0; col < 7; ++col) {
                        if ((glyph[row] & (0x80 >> col)) == 0) continue;
                        for (int dy = 0; dy < kStroke; ++dy) {
                            unsigned char* line = plane.Line(top + row * kStroke + dy);
                            for (int dx = 0; dx < kStroke; ++dx) PutPixel(line, x + col * kStroke + dx, 1, 1);
                        }
                    }
                }
            }
            x += kAdvance;  // a space
        }
    }
}

}  // namespace

std::size_t Page::Bytes() const {
    std::size_t total = 0;
    for (const PlaneImage& plane : planes) total += plane.bytes.size();
    return total;
}

Page MakePage(const kit::CatalogEntry& entry, Content content, int width, int lines, int levelsOf4Bit) {
    Page page;
    // Only the address is kept, so the catalog entry has to outlive the page.
    page.entry = &entry;
    page.width = width;
    page.lines = lines;
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        const kit::InputPlane& input = entry.inputs[i];
        PlaneImage plane = EmptyPlane(input, width, lines, levelsOf4Bit);
        const bool black = input.letter == 'K' || input.letter == 'k';
        switch (content) {
            case Content::kText:
                // Stricter than the photo's black test: a lower-case k plane, or a K plane deeper
                // than 1 bit, stays blank on a text page.
                if (input.letter == 'K' && plane.bitsPerPixel == 1) DrawText(plane, width, lines);
                break;
            case Content::kPhoto:
                DiffusePhoto(plane, MakeScene(i, black, width, lines), width, lines);
                break;
            case Content::kBlank:
                break;
            case Content::kRandom: {
                Random random{0xC0FFEE00ULL + static_cast<uint64_t>(i)};
                // Whole bytes are filled, so a pixel can hold a value beyond the plane's levels,
                // such as 3 in a 3-level plane, and padding bits past the width are set too.
                for (unsigned char& byte : plane.bytes) byte = static_cast<unsigned char>(random.Next() >> 56);
                break;
            }
        }
        page.planes.push_back(std::move(plane));
    }
    return page;
}

// Counts pixels up to the width only, so padding bits do not matter. Width and lines must be
// positive for the division to mean anything.
double Coverage(const PlaneImage& plane, int width, int lines) {
    int64_t set = 0;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) set += PixelOf(plane.Line(y), x, plane.bitsPerPixel) != 0;
    }
    return static_cast<double>(set) / (static_cast<double>(width) * lines);
}

}  // namespace inkband::bench
