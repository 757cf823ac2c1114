/*
 * Turns raster lines into one 8-bit tone line per ink plane, 0 for no ink. The constructor settles
 * which plane takes which ink and which planes stay blank; the conversions only look that up.
 * Chunky 8-bit colour lines take a fast path that finds the span of pixels that are not paper and
 * converts just those, with SSE2. Other lines are first unpacked to 8-bit channels and converted
 * whole. Either way, black goes straight to a plane of its own or through black_, from which it is
 * split into dark and light black.
 */
#include "printpath/stages/colour.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace inkband::printpath {

namespace {

// The weights add up to 256, so a grey r = g = b = v comes back as exactly v, white as 255 and
// black as 0.
constexpr unsigned Luminance(unsigned r, unsigned g, unsigned b) { return (77 * r + 150 * g + 29 * b + 128) >> 8; }

// 255 / (255 - k) in 16.16 fixed point, for the colour inks beside black k:
// C = (c - k) * 255 / (255 - k) without a division per pixel.
struct BesideBlack {
    uint32_t scale[256];
};
constexpr BesideBlack MakeBesideBlack() {
    BesideBlack table{};
    // Stops at 254 because k = 255 would divide by zero. Adding half the divisor rounds to
    // nearest: for k = 51 the entry is 16711680 / 204 = 81920, which is 1.25.
    for (unsigned k = 0; k < 255; ++k) table.scale[k] = (255u * 65536u + (255u - k) / 2) / (255u - k);
    table.scale[255] = 0;  // c = m = y = k: no colour ink
    return table;
}
constexpr BesideBlack kBesideBlack = MakeBesideBlack();

inline unsigned char ColourInk(unsigned ink, unsigned k) {
    // Needs ink >= k, since the unsigned difference would wrap; callers pass the least of the
    // three inks as k. Adding 32768 rounds to nearest: ink 102 over k 51 gives 51 x 81920 = 63.75
    // in fixed point, stored as 64.
    const uint32_t value = ((ink - k) * kBesideBlack.scale[k] + 32768u) >> 16;
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

// A sample of `bits` bits spread over 0..255.
inline unsigned char Spread(unsigned value, int bits) {
    // Each factor is 255 divided by the largest sample, so full scale reaches exactly 255: 2-bit
    // samples become 0, 85, 170 and 255.
    switch (bits) {
        case 1: return static_cast<unsigned char>(value * 255);
        case 2: return static_cast<unsigned char>(value * 85);
        case 4: return static_cast<unsigned char>(value * 17);
        default: return static_cast<unsigned char>(value);
    }
}

// x / 255 for x up to 255 x 255, without a division.
constexpr unsigned Over255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }
// Tries each product of two 8-bit values at compile time, so a change to the shortcut that breaks
// one stops the build. At the top, 65025 gives (65025 + 1 + 254) >> 8 = 255.
constexpr bool Over255Holds() {
    for (unsigned x = 0; x <= 255 * 255; ++x) {
        if (Over255(x) != x / 255) return false;
    }
    return true;
}
static_assert(Over255Holds());

// Four colours of 8 bits, chunky, into a line of each: 16 pixels at a time
// by a transpose of bytes. A null line is left out.
void SplitFour(const unsigned char* line, uint32_t width, unsigned char* const* out) {
    uint32_t x = 0;
    // Each step reads 64 bytes and writes 16 to each line, so it runs only while 16 whole pixels
    // remain. Loads and stores are the unaligned kind, as a span may begin at any pixel.
    for (; x + 16 <= width; x += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(line + 4 * static_cast<std::size_t>(x));
        const __m128i v0 = _mm_loadu_si128(in);
        const __m128i v1 = _mm_loadu_si128(in + 1);
        const __m128i v2 = _mm_loadu_si128(in + 2);
        const __m128i v3 = _mm_loadu_si128(in + 3);
        // Interleaves pixels 0 to 3 with 4 to 7: t0 begins with colour 0 of pixels 0 and 4, then
        // colour 1 of the same two. t1 does so for pixels 2, 6, 3 and 7.
        const __m128i t0 = _mm_unpacklo_epi8(v0, v1);
        const __m128i t1 = _mm_unpackhi_epi8(v0, v1);
        const __m128i t2 = _mm_unpacklo_epi8(v2, v3);
        const __m128i t3 = _mm_unpackhi_epi8(v2, v3);
        // Now u0 holds the even pixels 0, 2, 4, 6 grouped by colour, and u1 the odd ones, so one
        // more interleave puts eight pixels in order.
        const __m128i u0 = _mm_unpacklo_epi8(t0, t1);
        const __m128i u1 = _mm_unpackhi_epi8(t0, t1);
        const __m128i u2 = _mm_unpacklo_epi8(t2, t3);
        const __m128i u3 = _mm_unpackhi_epi8(t2, t3);
        const __m128i w0 = _mm_unpacklo_epi8(u0, u1);  // colours 0 and 1 of pixels 0 to 7
        const __m128i w1 = _mm_unpackhi_epi8(u0, u1);  // colours 2 and 3
        const __m128i w2 = _mm_unpacklo_epi8(u2, u3);  // the same of pixels 8 to 15
        const __m128i w3 = _mm_unpackhi_epi8(u2, u3);
        // Joins the 8-byte halves, giving 16 pixels of one colour in each register, in the order
        // the colours have in the raster.
        const __m128i colours[4] = {_mm_unpacklo_epi64(w0, w2), _mm_unpackhi_epi64(w0, w2), _mm_unpacklo_epi64(w1, w3),
                                    _mm_unpackhi_epi64(w1, w3)};
        for (int c = 0; c < 4; ++c) {
            if (out[c] != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + x), colours[c]);
        }
    }
    // The last pixels, fewer than 16, go one by one, so that nothing past the width is read or
    // written.
    for (; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            if (out[c] != nullptr) out[c][x] = line[4 * static_cast<std::size_t>(x) + static_cast<std::size_t>(c)];
        }
    }
}

}  // namespace

// The split relies on the light black's density.
static_assert(kit::kLightBlackDensity == 0.5);

// Keeps dark + light / 2 equal to black, as light black counts half. Black 100 becomes light 200
// alone; black 200 becomes dark 145 and light 110, and 145 + 55 = 200. Light rises to 254 at 127
// and falls back to 0 at 255, while dark begins at 128 with 1.
void SplitBlack(unsigned black, unsigned char& dark, unsigned char& light) {
    dark = static_cast<unsigned char>(black >= 128 ? 2 * black - 255 : 0);
    light = static_cast<unsigned char>(black <= 127 ? 2 * black : 2 * (255 - black));
}

ColourConverter::ColourConverter(const PageFormat& format, const kit::CatalogEntry& entry, bool grey)
    : format_(format) {
    switch (format.space) {
        case ColourSpace::kW:
        // W and sW count light, so their samples are turned round to become ink; K is ink already.
        case ColourSpace::kSW: family_ = Family::kGrey; invert_ = true; break;
        case ColourSpace::kK: family_ = Family::kGrey; break;
        case ColourSpace::kRGB:
        case ColourSpace::kSRGB: family_ = Family::kLight; break;
        case ColourSpace::kCMY: family_ = Family::kInk3; break;
        case ColourSpace::kCMYK: family_ = Family::kInk4; break;
        case ColourSpace::kKCMY:
            family_ = Family::kInk4;
            // channelOf_ is indexed by ink in the order C, M, Y, K and gives the raster's channel.
            // KCMY stores black first, so cyan is channel 1 and black channel 0.
            channelOf_[0] = 1;
            channelOf_[1] = 2;
            channelOf_[2] = 3;
            channelOf_[3] = 0;
            break;
    }
    std::fill(std::begin(planeOf_), std::end(planeOf_), -1);
    // Planes begin blank, and those the loop below skips as kExtra stay so.
    blank_.assign(static_cast<std::size_t>(entry.inputPlaneCount), true);
    mono_ = kit::BlackOnly(entry) || grey;
    for (int plane = 0; plane < entry.inputPlaneCount; ++plane) {
        const kit::Ink ink = kit::InkOf(entry, plane);
        if (ink == kit::Ink::kExtra) continue;
        // Where two planes carry the same ink, the later one takes its place here.
        planeOf_[static_cast<int>(ink)] = plane;
        // A grey page puts no ink on the colour planes.
        const bool colour = ink == kit::Ink::kCyan || ink == kit::Ink::kMagenta || ink == kit::Ink::kYellow;
        blank_[static_cast<std::size_t>(plane)] = colour && (family_ == Family::kGrey || mono_);
    }
    // A second pass, because planeOf_ is final only after the first. inked_ lists the planes that
    // receive tones, which Convert has to clear outside the span.
    for (int plane = 0; plane < entry.inputPlaneCount; ++plane) {
        const kit::Ink ink = kit::InkOf(entry, plane);
        if (ink != kit::Ink::kExtra && planeOf_[static_cast<int>(ink)] == plane && !blank_[static_cast<std::size_t>(plane)]) {
            inked_.push_back(plane);
        }
    }
}

// Brings a line of any depth and order to 8 bits in channels_, one buffer per colour in the
// raster's order. ConvertWhole allocates the buffers before calling it.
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
                // Copied rather than read through a cast pointer, as the line need not be aligned
                // for 16-bit access.
                std::memcpy(&value, line + 2 * sample, 2);
                // 65535 is 255 x 257, so dividing by 257 maps full scale to 255; the 128 rounds to
                // nearest, and 32768 gives 128.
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
            // For RGB at 2 bits a pixel has 8 / 2 = 4 slots, so red begins at bit 2, green at 4
            // and blue at 6. With four colours no slot is spare and the first begins at bit 0.
            bit = static_cast<uint64_t>(slots - colours + c) * static_cast<uint64_t>(bits);
            step = static_cast<uint64_t>(format_.bitsPerPixel);
        } else {
            // Bands begin on whole bytes: with 10 pixels at 1 bit each band takes 2 bytes, so
            // colour 2 begins at bit 32.
            const uint64_t bandBytes = (uint64_t{width} * static_cast<uint64_t>(bits) + 7) / 8;
            bit = static_cast<uint64_t>(c) * bandBytes * 8;
        }
        for (uint32_t x = 0; x < width; ++x, bit += step) {
            const unsigned byte = line[bit >> 3];
            // The depth divides 8 and offsets are multiples of it, so a sample lies within one
            // byte. A 2-bit sample at bit 2 is shifted down by 8 - 2 - 2 = 4.
            const unsigned value = (byte >> (8 - static_cast<unsigned>(bits) - (bit & 7))) & mask;
            out[x] = Spread(value, bits);
        }
    }
}

// Convert and ConvertInk both ask this, so they agree on the path. Grey and mono pages are left
// out because the span converters do not work out luminance.
bool ColourConverter::Fast() const {
    return format_.order == ColourOrder::kChunky && format_.bitsPerColour == 8 && !mono_ && family_ != Family::kGrey;
}

void ColourConverter::Convert(const unsigned char* line, unsigned char* const* tones) {
    if (!Fast()) {
        ConvertWhole(line, tones);
        return;
    }
    // The paper around the pixels converted: 0 in every plane written.
    const Span span = ConvertInk(line, tones);
    const std::size_t width = format_.width;
    for (const int plane : inked_) {
        // An empty span has first beyond last, and its line is paper throughout.
        if (span.first > span.last) {
            std::memset(tones[plane], 0, width);
            continue;
        }
        std::memset(tones[plane], 0, static_cast<std::size_t>(span.first));
        // The last pixel of the span is inclusive: for width 10 and span 3 to 6, pixels 0 to 2 and
        // then 10 - 6 - 1 = 3 pixels from 7 are cleared.
        std::memset(tones[plane] + span.last + 1, 0, width - static_cast<std::size_t>(span.last) - 1);
    }
}

// Returns the span of pixels written. On the fast path tones outside it keep whatever the buffers
// held, so a caller must take them as no ink or clear them, as Convert does.
Span ColourConverter::ConvertInk(const unsigned char* line, unsigned char* const* tones) {
    const uint32_t width = format_.width;
    if (!Fast()) {
        ConvertWhole(line, tones);
        return Span{0, static_cast<int32_t>(width) - 1};
    }
    // Paper is 0 in every sample of ink and 255 in every one of light.
    const auto colours = static_cast<uint32_t>(format_.colours);
    const unsigned char paper = family_ == Family::kLight ? 255 : 0;
    const Span bytes = SpanOtherThan(line, width * colours, paper);
    if (bytes.first > bytes.last) return Span{static_cast<int32_t>(width), -1};
    // From byte to pixel positions: in RGB, bytes 7 to 11 belong to pixels 2 to 3. Dividing down
    // at both ends keeps pixels that are only partly paper.
    const Span span{bytes.first / static_cast<int32_t>(colours), bytes.last / static_cast<int32_t>(colours)};
    if (family_ == Family::kInk4) {
        ConvertFour(line, tones, span);
    } else {
        ConvertThree(line, tones, span);
    }
    return span;
}

void ColourConverter::ConvertWhole(const unsigned char* line, unsigned char* const* tones) {
    // The line buffers come with the first line, so that a page refused for
    // its width never asks for them.
    if (channels_.empty()) {
        channels_.assign(static_cast<std::size_t>(format_.colours), std::vector<unsigned char>(format_.width));
        black_.assign(format_.width, 0);
    }
    Unpack(line);
    const uint32_t width = format_.width;
    // Null where the ink has no plane or its plane stays blank; the loops below test for that
    // before writing.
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
                    // CMY is turned into light first, so that one luminance formula serves both.
                    // Pure red gives luminance 77 and so black 178.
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
                // The ink common to all three moves to black and the rest is scaled up. RGB 204,
                // 102, 51 is C 51, M 153, Y 204; with k = 51 that leaves C 0, M 128, Y 191.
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
                    // The light left after a colour ink and black together. The product is at most
                    // 255 x 255, the range checked for Over255. With no colour ink and k = 100
                    // each light is 155, and black comes back as 100.
                    const unsigned r = Over255((255u - c[x]) * paper);
                    const unsigned g = Over255((255u - m[x]) * paper);
                    const unsigned b = Over255((255u - y[x]) * paper);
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
        // SplitBlack writes through references, so the half that has no plane needs somewhere to
        // go.
        unsigned char scratch = 0;
        for (uint32_t x = 0; x < width; ++x) {
            SplitBlack(black_[x], dark != nullptr ? dark[x] : scratch, light != nullptr ? light[x] : scratch);
        }
    }
}

// CMYK and KCMY of 8 bits, chunky, in colour: each colour straight to its
// plane, black first to black_ where it is split.
void ColourConverter::ConvertFour(const unsigned char* line, unsigned char* const* tones, Span span) {
    auto target = [&](kit::Ink ink) -> unsigned char* {
        const int plane = planeOf_[static_cast<int>(ink)];
        return plane >= 0 && !blank_[static_cast<std::size_t>(plane)] ? tones[plane] : nullptr;
    };
    unsigned char* dark = target(kit::Ink::kDarkBlack);
    unsigned char* light = target(kit::Ink::kLightBlack);
    unsigned char* black = target(kit::Ink::kBlack);
    const bool split = dark != nullptr || light != nullptr;
    // The fast path does not pass through ConvertWhole, so black_ may still be unallocated here.
    if (split && black_.empty()) black_.assign(format_.width, 0);
    unsigned char* out[4] = {};
    // out is indexed by the raster's channel, not by ink, because SplitFour delivers colours in
    // stored order: for KCMY out[0] is black.
    out[channelOf_[0]] = target(kit::Ink::kCyan);
    out[channelOf_[1]] = target(kit::Ink::kMagenta);
    out[channelOf_[2]] = target(kit::Ink::kYellow);
    out[channelOf_[3]] = black != nullptr ? black : split ? black_.data() : nullptr;
    // Moves each line to the span's first pixel, as SplitFour counts from 0. black_ itself is not
    // moved, so the split below indexes it by position in the whole line.
    for (unsigned char*& plane : out) {
        if (plane != nullptr) plane += span.first;
    }
    SplitFour(line + 4 * static_cast<std::size_t>(span.first), static_cast<uint32_t>(span.last - span.first + 1), out);
    if (split) {
        unsigned char scratch = 0;
        for (auto x = static_cast<uint32_t>(span.first); x <= static_cast<uint32_t>(span.last); ++x) {
            SplitBlack(black_[x], dark != nullptr ? dark[x] : scratch, light != nullptr ? light[x] : scratch);
        }
    }
}

// RGB and CMY of 8 bits, chunky, in colour: 16 pixels at a time, paper
// stored as zeros, and of the pixels with ink, one like the one before it
// takes the inks worked out for that one (a page is mostly runs of one
// colour).
void ColourConverter::ConvertThree(const unsigned char* line, unsigned char* const* tones, Span span) {
    auto target = [&](kit::Ink ink) -> unsigned char* {
        const int plane = planeOf_[static_cast<int>(ink)];
        return plane >= 0 && !blank_[static_cast<std::size_t>(plane)] ? tones[plane] : nullptr;
    };
    const uint32_t width = format_.width;
    unsigned char* dark = target(kit::Ink::kDarkBlack);
    unsigned char* light = target(kit::Ink::kLightBlack);
    unsigned char* black = target(kit::Ink::kBlack);
    const bool split = dark != nullptr || light != nullptr;
    // Needed even without a split: with no black plane, out[3] still points into black_.
    if (black == nullptr && black_.size() < width) black_.assign(width, 0);
    unsigned char* out[4] = {target(kit::Ink::kCyan), target(kit::Ink::kMagenta), target(kit::Ink::kYellow),
                             black != nullptr ? black : black_.data()};
    const bool light3 = family_ == Family::kLight;
    // Paper: every sample 255 in light, 0 in ink.
    const __m128i paper = light3 ? _mm_set1_epi8(static_cast<char>(-1)) : _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    // Three samples fill only 24 bits, so this value matches no pixel and the first one converted
    // always works out its inks.
    uint32_t before = 0xFFFFFFFFu;  // the pixel before, as three samples; none yet
    unsigned char inks[4] = {};
    const auto convert = [&](uint32_t x) {
        const unsigned char* pixel = line + 3 * static_cast<std::size_t>(x);
        const uint32_t samples = uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16;
        if (samples != before) {
            before = samples;
            const unsigned c = light3 ? 255u - pixel[0] : pixel[0];
            const unsigned m = light3 ? 255u - pixel[1] : pixel[1];
            const unsigned y = light3 ? 255u - pixel[2] : pixel[2];
            const unsigned k = std::min(c, std::min(m, y));
            inks[0] = ColourInk(c, k);
            inks[1] = ColourInk(m, k);
            inks[2] = ColourInk(y, k);
            inks[3] = static_cast<unsigned char>(k);
        }
        for (int i = 0; i < 4; ++i) {
            if (out[i] != nullptr) out[i][x] = inks[i];
        }
    };
    auto x = static_cast<uint32_t>(span.first);
    const auto end = static_cast<uint32_t>(span.last) + 1;
    for (; x + 16 <= end; x += 16) {
        // Which of the 48 samples of these 16 pixels are paper's.
        const auto* in = reinterpret_cast<const __m128i*>(line + 3 * static_cast<std::size_t>(x));
        // One bit per sample, 16 from each register, so bits 3i to 3i + 2 belong to pixel i of the
        // block.
        const uint64_t same = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(in), paper))) |
                              static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(in + 1), paper))) << 16 |
                              static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(in + 2), paper))) << 32;
        // No sample is paper's, so all 16 pixels have ink and clearing them first would be wasted.
        if (same == 0) {
            for (uint32_t i = 0; i < 16; ++i) convert(x + i);
            continue;
        }
        // Paper 16 pixels at a time; then the pixels with ink take theirs.
        for (unsigned char* plane : out) {
            if (plane != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(plane + x), zero);
        }
        if (same == 0xFFFFFFFFFFFFull) continue;
        for (uint32_t i = 0; i < 16; ++i) {
            // A pixel is paper only when all three of its bits are set: red in RGB matches paper
            // in one sample and still has to be converted. This comes after the zeros are stored,
            // which would otherwise wipe its inks.
            if (((same >> (3 * i)) & 7) != 7) convert(x + i);
        }
    }
    // Paper among these last pixels needs no test, as it works out to 0 in all four inks.
    for (; x < end; ++x) convert(x);
    if (split) {
        unsigned char scratch = 0;
        // Runs over the whole span, paper included: black 0 splits into 0 and 0, so paper stays
        // without ink.
        for (auto i = static_cast<uint32_t>(span.first); i < end; ++i) {
            SplitBlack(black_[i], dark != nullptr ? dark[i] : scratch, light != nullptr ? light[i] : scratch);
        }
    }
}

}  // namespace inkband::printpath
