#include "printpath/stages/colour.h"

#include <algorithm>
#include <cstring>

namespace inkband::printpath {

namespace {

constexpr unsigned Luminance(unsigned r, unsigned g, unsigned b) { return (77 * r + 150 * g + 29 * b + 128) >> 8; }

// 255 / (255 - k) in 16.16 fixed point, for the colour inks beside black k:
// C = (c - k) * 255 / (255 - k) without a division per pixel.
struct BesideBlack {
    uint32_t scale[256];
};
constexpr BesideBlack MakeBesideBlack() {
    BesideBlack table{};
    for (unsigned k = 0; k < 255; ++k) table.scale[k] = (255u * 65536u + (255u - k) / 2) / (255u - k);
    table.scale[255] = 0;  // c = m = y = k: no colour ink
    return table;
}
constexpr BesideBlack kBesideBlack = MakeBesideBlack();

inline unsigned char ColourInk(unsigned ink, unsigned k) {
    const uint32_t value = ((ink - k) * kBesideBlack.scale[k] + 32768u) >> 16;
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

// A sample of `bits` bits spread over 0..255.
inline unsigned char Spread(unsigned value, int bits) {
    switch (bits) {
        case 1: return static_cast<unsigned char>(value * 255);
        case 2: return static_cast<unsigned char>(value * 85);
        case 4: return static_cast<unsigned char>(value * 17);
        default: return static_cast<unsigned char>(value);
    }
}

}  // namespace

// The split relies on the light black's density.
static_assert(kit::kLightBlackDensity == 0.5);

void SplitBlack(unsigned black, unsigned char& dark, unsigned char& light) {
    dark = static_cast<unsigned char>(black >= 128 ? 2 * black - 255 : 0);
    light = static_cast<unsigned char>(black <= 127 ? 2 * black : 2 * (255 - black));
}

ColourConverter::ColourConverter(const PageFormat& format, const kit::CatalogEntry& entry, bool grey)
    : format_(format) {
    switch (format.space) {
        case ColourSpace::kW:
        case ColourSpace::kSW: family_ = Family::kGrey; invert_ = true; break;
        case ColourSpace::kK: family_ = Family::kGrey; break;
        case ColourSpace::kRGB:
        case ColourSpace::kSRGB: family_ = Family::kLight; break;
        case ColourSpace::kCMY: family_ = Family::kInk3; break;
        case ColourSpace::kCMYK: family_ = Family::kInk4; break;
        case ColourSpace::kKCMY:
            family_ = Family::kInk4;
            channelOf_[0] = 1;
            channelOf_[1] = 2;
            channelOf_[2] = 3;
            channelOf_[3] = 0;
            break;
    }
    std::fill(std::begin(planeOf_), std::end(planeOf_), -1);
    blank_.assign(static_cast<std::size_t>(entry.inputPlaneCount), true);
    mono_ = kit::BlackOnly(entry) || grey;
    for (int plane = 0; plane < entry.inputPlaneCount; ++plane) {
        const kit::Ink ink = kit::InkOf(entry, plane);
        if (ink == kit::Ink::kExtra) continue;
        planeOf_[static_cast<int>(ink)] = plane;
        // A grey page puts no ink on the colour planes.
        const bool colour = ink == kit::Ink::kCyan || ink == kit::Ink::kMagenta || ink == kit::Ink::kYellow;
        blank_[static_cast<std::size_t>(plane)] = colour && (family_ == Family::kGrey || mono_);
    }
}

void ColourConverter::Unpack(const unsigned char* line) {
    const uint32_t width = format_.width;
    const int colours = format_.colours;
    const int bits = format_.bitsPerColour;
    if (format_.order == ColourOrder::kChunky && bits == 8) {
        for (int c = 0; c < colours; ++c) {
            unsigned char* out = channels_[static_cast<std::size_t>(c)].data();
            const unsigned char* in = line + c;
            for (uint32_t x = 0; x < width; ++x) out[x] = in[static_cast<std::size_t>(x) * static_cast<std::size_t>(colours)];
        }
        return;
    }
    if (bits == 16) {
        // Samples in host order, chunky or one band per colour.
        for (int c = 0; c < colours; ++c) {
            unsigned char* out = channels_[static_cast<std::size_t>(c)].data();
            for (uint32_t x = 0; x < width; ++x) {
                const std::size_t sample = format_.order == ColourOrder::kChunky
                                               ? static_cast<std::size_t>(x) * static_cast<std::size_t>(colours) + static_cast<std::size_t>(c)
                                               : static_cast<std::size_t>(c) * width + x;
                uint16_t value = 0;
                std::memcpy(&value, line + 2 * sample, 2);
                out[x] = static_cast<unsigned char>((value + 128u) / 257u);
            }
        }
        return;
    }
    // Samples of 1, 2, 4 (or 8, banded) bits, first in the top bits.
    const unsigned mask = (1u << bits) - 1u;
    for (int c = 0; c < colours; ++c) {
        unsigned char* out = channels_[static_cast<std::size_t>(c)].data();
        uint64_t bit = 0;
        uint64_t step = static_cast<uint64_t>(bits);
        if (format_.order == ColourOrder::kChunky) {
            // Three colours under 8 bits sit in four slots, the first empty.
            const int slots = format_.bitsPerPixel / bits;
            bit = static_cast<uint64_t>(slots - colours + c) * static_cast<uint64_t>(bits);
            step = static_cast<uint64_t>(format_.bitsPerPixel);
        } else {
            const uint64_t bandBytes = (uint64_t{width} * static_cast<uint64_t>(bits) + 7) / 8;
            bit = static_cast<uint64_t>(c) * bandBytes * 8;
        }
        for (uint32_t x = 0; x < width; ++x, bit += step) {
            const unsigned byte = line[bit >> 3];
            const unsigned value = (byte >> (8 - static_cast<unsigned>(bits) - (bit & 7))) & mask;
            out[x] = Spread(value, bits);
        }
    }
}

void ColourConverter::Convert(const unsigned char* line, unsigned char* const* tones) {
    // The line buffers come with the first line, so that a page refused for
    // its width never asks for them.
    if (channels_.empty()) {
        channels_.assign(static_cast<std::size_t>(format_.colours), std::vector<unsigned char>(format_.width));
        black_.assign(format_.width, 0);
    }
    Unpack(line);
    const uint32_t width = format_.width;
    auto target = [&](kit::Ink ink) -> unsigned char* {
        const int plane = planeOf_[static_cast<int>(ink)];
        return plane >= 0 && !blank_[static_cast<std::size_t>(plane)] ? tones[plane] : nullptr;
    };
    unsigned char* cyan = target(kit::Ink::kCyan);
    unsigned char* magenta = target(kit::Ink::kMagenta);
    unsigned char* yellow = target(kit::Ink::kYellow);
    unsigned char* dark = target(kit::Ink::kDarkBlack);
    unsigned char* light = target(kit::Ink::kLightBlack);
    unsigned char* black = target(kit::Ink::kBlack);
    // Black goes to its plane, or first to black_ for the split.
    unsigned char* blackOut = black != nullptr ? black : black_.data();

    const unsigned char* c0 = channels_[0].data();
    switch (family_) {
        case Family::kGrey:
            for (uint32_t x = 0; x < width; ++x) blackOut[x] = static_cast<unsigned char>(invert_ ? 255 - c0[x] : c0[x]);
            break;
        case Family::kLight:
        case Family::kInk3: {
            const unsigned char* c1 = channels_[1].data();
            const unsigned char* c2 = channels_[2].data();
            const bool light3 = family_ == Family::kLight;
            if (mono_) {
                for (uint32_t x = 0; x < width; ++x) {
                    const unsigned r = light3 ? c0[x] : 255u - c0[x];
                    const unsigned g = light3 ? c1[x] : 255u - c1[x];
                    const unsigned b = light3 ? c2[x] : 255u - c2[x];
                    blackOut[x] = static_cast<unsigned char>(255 - Luminance(r, g, b));
                }
                break;
            }
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned c = light3 ? 255u - c0[x] : c0[x];
                const unsigned m = light3 ? 255u - c1[x] : c1[x];
                const unsigned y = light3 ? 255u - c2[x] : c2[x];
                const unsigned k = std::min(c, std::min(m, y));
                if (cyan != nullptr) cyan[x] = ColourInk(c, k);
                if (magenta != nullptr) magenta[x] = ColourInk(m, k);
                if (yellow != nullptr) yellow[x] = ColourInk(y, k);
                blackOut[x] = static_cast<unsigned char>(k);
            }
            break;
        }
        case Family::kInk4: {
            const unsigned char* c = channels_[static_cast<std::size_t>(channelOf_[0])].data();
            const unsigned char* m = channels_[static_cast<std::size_t>(channelOf_[1])].data();
            const unsigned char* y = channels_[static_cast<std::size_t>(channelOf_[2])].data();
            const unsigned char* k = channels_[static_cast<std::size_t>(channelOf_[3])].data();
            if (mono_) {
                for (uint32_t x = 0; x < width; ++x) {
                    const unsigned paper = 255u - k[x];
                    const unsigned r = (255u - c[x]) * paper / 255u;
                    const unsigned g = (255u - m[x]) * paper / 255u;
                    const unsigned b = (255u - y[x]) * paper / 255u;
                    blackOut[x] = static_cast<unsigned char>(255 - Luminance(r, g, b));
                }
                break;
            }
            if (cyan != nullptr) std::memcpy(cyan, c, width);
            if (magenta != nullptr) std::memcpy(magenta, m, width);
            if (yellow != nullptr) std::memcpy(yellow, y, width);
            std::memcpy(blackOut, k, width);
            break;
        }
    }
    if (dark != nullptr || light != nullptr) {
        unsigned char scratch = 0;
        for (uint32_t x = 0; x < width; ++x) {
            SplitBlack(black_[x], dark != nullptr ? dark[x] : scratch, light != nullptr ? light[x] : scratch);
        }
    }
}

}  // namespace inkband::printpath
