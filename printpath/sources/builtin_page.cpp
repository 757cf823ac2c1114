#include "printpath/sources/builtin_page.h"

#include <cstring>

namespace inkband::printpath {

namespace {

// A 5 x 7 font for the few letters the page writes; a row is 5 bits, the
// top bit the left column.
struct Glyph {
    char letter;
    unsigned char rows[7];
};

constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
};

constexpr const char* kText = "INKBAND PRINT TEST 0123 ";

bool GlyphPixel(char letter, int column, int row) {
    for (const Glyph& glyph : kFont) {
        if (glyph.letter == letter) return (glyph.rows[row] >> (4 - column)) & 1;
    }
    return false;
}

// Whether pixel (x, y) of a text block `height` pixels high is inked;
// cells are `scale` pixels, and only rows of text that fit the block whole
// are written.
bool TextPixel(int x, int y, int scale, int height) {
    const int cellX = x / scale;
    const int cellY = y / scale;
    const int line = cellY / 10;
    const int row = cellY % 10;
    if ((line * 10 + 7) * scale > height) return false;
    const int column = (cellX + 3 * line) % 6;
    const int index = ((cellX + 3 * line) / 6 + line * 7) % static_cast<int>(std::strlen(kText));
    if (row >= 7 || column >= 5) return false;
    return GlyphPixel(kText[index], column, row);
}

}  // namespace

double Ink(char letter, bool hasBlack, int x, int y, const PageGeometry& page) {
    const int margin = page.dpi / 2;
    if (x < margin || x >= page.width - margin || y < margin || y >= page.height - margin) return 0.0;
    const double u = static_cast<double>(x - margin) / (page.width - 2 * margin);
    const double v = static_cast<double>(y - margin) / (page.height - 2 * margin);
    const char black = hasBlack ? 'K' : 'k';

    // Top quarter: ramps, one stripe per ink: cyan, magenta, yellow, black
    // (K, or k where there is no K), the light black beside a K (k) with the
    // extra ink H, and a mix of the three colours.
    if (v < 0.25) {
        const int stripe = static_cast<int>(v / 0.25 * 6);
        switch (stripe) {
            case 0: return letter == 'C' ? u : 0.0;
            case 1: return letter == 'M' ? u : 0.0;
            case 2: return letter == 'Y' ? u : 0.0;
            case 3: return letter == black ? u : 0.0;
            case 4: return (hasBlack && letter == 'k') || letter == 'H' ? u : 0.0;
            default: return letter == 'C' || letter == 'M' ? 1.0 - u : (letter == 'Y' ? u : 0.0);
        }
    }
    // Then a gap, fine lines: hairlines on a grid, and rings.
    if (v < 0.30) return 0.0;
    if (v < 0.50) {
        if (letter != black) return 0.0;
        const int period = page.dpi / 12 > 2 ? page.dpi / 12 : 3;
        const bool grid = (x - margin) % period == 0 || (y - margin) % (2 * period) == 0;
        const int dx = x - page.width / 2;
        const int dy = y - margin - static_cast<int>(0.40 * (page.height - 2 * margin));
        const int radius2 = dx * dx + dy * dy;
        const bool ring = (radius2 / (page.dpi * 4)) % 6 == 0;
        return grid || ring ? 1.0 : 0.0;
    }
    // A blank stretch the printer skips as whole bands.
    if (v < 0.58) return 0.0;
    // Text-like marks, small and large, each block from its own top.
    if (v < 0.85) {
        if (letter != black) return 0.0;
        const int inner = page.height - 2 * margin;
        const bool small = v < 0.72;
        const int top = margin + static_cast<int>((small ? 0.58 : 0.72) * inner);
        const int bottom = margin + static_cast<int>((small ? 0.72 : 0.85) * inner);
        const int scale = small ? (page.dpi / 72 > 1 ? page.dpi / 72 : 1) : (page.dpi / 36 > 1 ? page.dpi / 36 : 1);
        return y >= top && TextPixel(x - margin, y - top, scale, bottom - top) ? 1.0 : 0.0;
    }
    // Colour patches at the foot of the page.
    const int patch = static_cast<int>(u * 6);
    const double level = (patch + 1) / 6.0;
    switch (letter) {
        case 'C': return patch % 2 == 0 ? level : 0.0;
        case 'M': return patch % 3 == 0 ? level : 0.0;
        case 'Y': return patch >= 3 ? level : 0.0;
        case 'H': return patch == 5 ? 0.5 : 0.0;
        default: return 0.0;
    }
}

void BuiltInTones(const kit::CatalogEntry& entry, const PageGeometry& page, int y, unsigned char* const* tones) {
    bool hasBlack = false;
    for (int i = 0; i < entry.inputPlaneCount; ++i) hasBlack = hasBlack || entry.inputs[i].letter == 'K';
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        for (int x = 0; x < page.width; ++x) {
            const double ink = Ink(entry.inputs[i].letter, hasBlack, x, y, page);
            tones[i][x] = static_cast<unsigned char>(ink <= 0.0 ? 0 : ink >= 1.0 ? 255 : ink * 255.0 + 0.5);
        }
    }
}

}  // namespace inkband::printpath
