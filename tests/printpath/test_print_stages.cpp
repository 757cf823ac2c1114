// The print path's stages one by one: colour conversion for every colour
// space, depth and order, the levels (error diffusion and dither), packing,
// the raster, PNG and placed-image sources written and read back with the
// real libcups and libpng, the sinks, the job a host pushes lines into,
// paper sizes and strict numbers.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "cli/command_line.h"
#include "decoder/stream_decoder.h"
#include "kit/mode_catalog.h"
#include "print_fixtures.h"
#include "printpath/job/print_job.h"
#include "printpath/job/source_pages.h"
#include "printpath/job/stream_counter.h"
#include "printpath/job/stream_sink.h"
#include "printpath/sources/builtin_page.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/input_kind.h"
#include "printpath/sources/jpeg_source.h"
#include "printpath/sources/paper_sizes.h"
#include "printpath/sources/placed_image.h"
#include "printpath/sources/png_source.h"
#include "printpath/sources/tiff_source.h"
#include "printpath/stages/colour.h"
#include "printpath/stages/halftone.h"
#include "printpath/stages/packing.h"

namespace inkband::test {
namespace {

using printpath::ColourOrder;
using printpath::ColourSpace;
using printpath::PageFormat;

// ---------------------------------------------------------------- colour

// One pixel in a raster's own samples (0..255 a colour, in the space's
// order), and the tones the entry's planes must get, by letter.
struct ColourCase {
    const char* what;
    ColourSpace space;
    std::vector<int> samples;
    char entry;
    std::map<char, int> tones;  // planes not named get 0
};

// Packs one pixel repeated `width` times at `bits` per colour, chunky or
// banded, as a raster stores it.
std::vector<unsigned char> RasterLine(const PageFormat& format, const std::vector<int>& samples) {
    std::vector<unsigned char> line(format.bytesPerLine, 0);
    const int bits = format.bitsPerColour;
    const int colours = format.colours;
    auto put = [&](uint64_t bit, unsigned value) {
        if (bits == 16) {
            const uint16_t wide = static_cast<uint16_t>(value);
            std::memcpy(&line[bit / 8], &wide, 2);
            return;
        }
        line[bit / 8] = static_cast<unsigned char>(line[bit / 8] | value << (8 - bits - static_cast<int>(bit % 8)));
    };
    const uint64_t bandBits = ((uint64_t{format.width} * static_cast<uint64_t>(bits) + 7) / 8) * 8;
    const int slots = format.order == ColourOrder::kChunky ? format.bitsPerPixel / bits : 1;
    for (uint32_t x = 0; x < format.width; ++x) {
        for (int c = 0; c < colours; ++c) {
            // 8-bit samples to the depth: the top bits (16 bits: repeated).
            const unsigned sample = static_cast<unsigned>(samples[static_cast<std::size_t>(c)]);
            const unsigned value = bits == 16 ? sample * 257u : sample >> (8 - bits);
            const uint64_t bit = format.order == ColourOrder::kChunky
                                     ? uint64_t{x} * static_cast<uint64_t>(format.bitsPerPixel) +
                                           static_cast<uint64_t>((slots - colours + c) * bits)
                                     : static_cast<uint64_t>(c) * bandBits + uint64_t{x} * static_cast<uint64_t>(bits);
            put(bit, value);
        }
    }
    return line;
}

PageFormat Banded(ColourSpace space, int bits, uint32_t width) {
    return printpath::RasterFormat(space, bits, ColourOrder::kBanded, width, 1, 100, 100);
}

class ColourConversion : public testing::TestWithParam<ColourCase> {};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.what; }

TEST_P(ColourConversion, EveryDepthAndOrderGivesTheSameInk) {
    const ColourCase& c = GetParam();
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry(c.entry);
    for (const int bits : {8, 16, 4, 2, 1}) {
        // Samples of 0 and 255 survive every depth; others only 8 and 16 bits.
        bool exact = true;
        for (int sample : c.samples) exact = exact && (sample == 0 || sample == 255);
        if (!exact && bits < 8) continue;
        for (const bool banded : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << (banded ? "banded" : "chunky"));
            const uint32_t width = 13;
            const PageFormat format =
                banded ? Banded(c.space, bits, width) : printpath::ChunkyFormat(c.space, bits, width, 1, 100, 100);
            printpath::ColourConverter converter(format, entry);
            std::vector<std::vector<unsigned char>> tones(static_cast<std::size_t>(entry.inputPlaneCount),
                                                          std::vector<unsigned char>(width, 0));
            std::vector<unsigned char*> pointers;
            for (auto& tone : tones) pointers.push_back(tone.data());
            const std::vector<unsigned char> line = RasterLine(format, c.samples);
            converter.Convert(line.data(), pointers.data());
            for (int i = 0; i < entry.inputPlaneCount; ++i) {
                const char letter = entry.inputs[i].letter;
                const auto named = c.tones.find(letter);
                const int expected = named == c.tones.end() ? 0 : named->second;
                for (uint32_t x = 0; x < width; ++x) {
                    ASSERT_EQ(tones[static_cast<std::size_t>(i)][x], expected) << "plane " << letter << ", pixel " << x;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SpacesAndEntries, ColourConversion,
    testing::Values(
        // RGB: black generation, and the colour inks that keep a colour's
        // darkness beside it: C = 255 (c - k) / (255 - k).
        ColourCase{"rgb_white", ColourSpace::kRGB, {255, 255, 255}, 'K', {}},
        ColourCase{"rgb_black_to_k", ColourSpace::kRGB, {0, 0, 0}, 'K', {{'k', 255}}},
        ColourCase{"rgb_cyan", ColourSpace::kSRGB, {0, 255, 255}, 'K', {{'C', 255}}},
        ColourCase{"rgb_red", ColourSpace::kRGB, {255, 0, 0}, 'A', {{'M', 255}, {'Y', 255}}},
        ColourCase{"rgb_grey", ColourSpace::kRGB, {128, 128, 128}, 'A', {{'K', 127}}},
        ColourCase{"rgb_mixed", ColourSpace::kSRGB, {10, 100, 200}, 'H', {{'C', 242}, {'M', 127}, {'k', 55}}},
        ColourCase{"cmy_mixed", ColourSpace::kCMY, {245, 155, 55}, 'C', {{'C', 242}, {'M', 127}, {'K', 55}}},
        ColourCase{"rgb_dark_blue", ColourSpace::kSRGB, {28, 54, 179}, 'A', {{'C', 215}, {'M', 178}, {'K', 76}}},
        // CMYK and KCMY pass as they stand; the H plane stays blank.
        ColourCase{"cmyk_as_is", ColourSpace::kCMYK, {10, 20, 30, 40}, 'K', {{'C', 10}, {'M', 20}, {'Y', 30}, {'k', 40}}},
        ColourCase{"kcmy_order", ColourSpace::kKCMY, {40, 10, 20, 30}, 'N', {{'C', 10}, {'M', 20}, {'Y', 30}, {'k', 40}}},
        // Grey: black ink only.
        ColourCase{"w_grey", ColourSpace::kW, {64}, 'B', {{'K', 191}}},
        ColourCase{"sw_white", ColourSpace::kSW, {255}, 'B', {}},
        ColourCase{"k_ink", ColourSpace::kK, {255}, 'F', {{'k', 255}}},
        // Beside a K, k is the light black: full black on K, mid grey on k.
        ColourCase{"k_and_light_k_black", ColourSpace::kRGB, {0, 0, 0}, 'G', {{'K', 255}}},
        ColourCase{"k_and_light_k_grey", ColourSpace::kK, {100}, 'G', {{'k', 200}}},
        ColourCase{"k_and_light_k_dark_grey", ColourSpace::kK, {200}, 'G', {{'K', 145}, {'k', 110}}},
        // A black-only entry prints darkness: 255 - luminance.
        ColourCase{"mono_rgb_cyan", ColourSpace::kRGB, {0, 255, 255}, 'D', {{'K', 77}}},
        ColourCase{"mono_cmyk_cyan", ColourSpace::kCMYK, {255, 0, 0, 0}, 'E', {{'K', 77}}},
        ColourCase{"mono_white", ColourSpace::kCMYK, {0, 0, 0, 0}, 'D', {}}),
    [](const testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.what); });

TEST(Colour, LightAndDarkBlackAddUpToTheBlack) {
    for (unsigned black = 0; black < 256; ++black) {
        unsigned char dark = 0, light = 0;
        printpath::SplitBlack(black, dark, light);
        EXPECT_NEAR(dark + light / 2.0, black, 0.5) << black;
    }
}

// Each plane is halftoned on its own, so black and colour dots overlap by
// chance: the light a colour ink lets through beside black K is
// (1 - C)(1 - K), which must be the colour's own 1 - c for every c and k
// (ink fractions), within rounding.
TEST(Colour, ColourInkBesideBlackKeepsTheColoursDarkness) {
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('A');
    const PageFormat format = printpath::ChunkyFormat(ColourSpace::kCMY, 8, 256, 1, 100, 100);
    printpath::ColourConverter converter(format, entry);
    std::vector<std::vector<unsigned char>> tones(4, std::vector<unsigned char>(256, 0));
    std::vector<unsigned char*> pointers;
    for (auto& tone : tones) pointers.push_back(tone.data());
    double worst = 0;
    for (int k = 0; k < 256; ++k) {
        // Cyan c from k up, magenta and yellow at k: black k.
        std::vector<unsigned char> line;
        for (int c = 0; c < 256; ++c) line.insert(line.end(), {static_cast<unsigned char>(std::max(c, k)),
                                                               static_cast<unsigned char>(k), static_cast<unsigned char>(k)});
        converter.Convert(line.data(), pointers.data());
        for (int c = k; c < 256; ++c) {
            EXPECT_EQ(tones[3][static_cast<std::size_t>(c)], k);
            EXPECT_EQ(tones[1][static_cast<std::size_t>(c)], 0) << "magenta at k";
            const double through = (1 - tones[0][static_cast<std::size_t>(c)] / 255.0) * (1 - k / 255.0);
            worst = std::max(worst, std::fabs(through - (1 - c / 255.0)));
        }
    }
    EXPECT_LT(worst, 0.5 / 255 + 1e-9);
}

// A job in black ink alone: colour planes blank, greys by luminance.
TEST(Colour, AGreyJobPrintsColourWithBlackAlone) {
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('A');
    printpath::ColourConverter converter(printpath::ChunkyFormat(ColourSpace::kSRGB, 8, 1, 1, 100, 100), entry, true);
    std::vector<std::vector<unsigned char>> tones(4, std::vector<unsigned char>(1, 0));
    std::vector<unsigned char*> pointers;
    for (auto& tone : tones) pointers.push_back(tone.data());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(converter.PlaneBlank(i)) << i;
    const unsigned char green[3] = {0, 255, 0};
    converter.Convert(green, pointers.data());
    EXPECT_EQ(tones[3][0], 255 - 149);  // 255 - (150 x 255 + 128) / 256
}

TEST(Colour, AGreyPageLeavesTheColourPlanesBlank) {
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('K');
    printpath::ColourConverter grey(printpath::ChunkyFormat(ColourSpace::kSW, 8, 4, 1, 1, 1), entry);
    printpath::ColourConverter colour(printpath::ChunkyFormat(ColourSpace::kSRGB, 8, 4, 1, 1, 1), entry);
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        const char letter = entry.inputs[i].letter;
        EXPECT_EQ(grey.PlaneBlank(i), letter == 'C' || letter == 'M' || letter == 'Y' || letter == 'H') << letter;
        EXPECT_EQ(colour.PlaneBlank(i), letter == 'H') << letter;
    }
}

// Random lines of every colour space with stretches of paper, of one
// colour and of noise, on entries with and without a light black: 8-bit
// chunky lines (converted a stretch at a time) give the tones the same
// pixels give as banded lines (converted a pixel at a time).
TEST(Colour, ChunkyLinesGiveWhatBandedLinesGive) {
    std::mt19937 random(99);
    for (const ColourSpace space : {ColourSpace::kRGB, ColourSpace::kSRGB, ColourSpace::kCMY, ColourSpace::kCMYK, ColourSpace::kKCMY}) {
        for (const char letter : {'A', 'C', 'G', 'K', 'N'}) {
            for (const bool grey : {false, true}) {
                const kit::CatalogEntry& entry = *kit::FindCatalogEntry(letter);
                for (const uint32_t width : {1u, 15u, 16u, 17u, 47u, 48u, 100u, 333u}) {
                    SCOPED_TRACE(testing::Message() << printpath::ColourSpaceName(space) << ", entry " << letter
                                                    << (grey ? ", grey" : "") << ", " << width << " pixels");
                    const PageFormat chunky = printpath::ChunkyFormat(space, 8, width, 1, 100, 100);
                    const PageFormat banded = Banded(space, 8, width);
                    const auto colours = static_cast<uint32_t>(chunky.colours);
                    const unsigned char paper = space == ColourSpace::kRGB || space == ColourSpace::kSRGB ? 255 : 0;
                    printpath::ColourConverter fast(chunky, entry, grey);
                    printpath::ColourConverter plain(banded, entry, grey);
                    for (int line = 0; line < 4; ++line) {
                        std::vector<unsigned char> pixels(std::size_t{width} * colours, paper);
                        for (uint32_t x = 0; x < width;) {
                            const uint32_t run = 1 + static_cast<uint32_t>(random() % 24);
                            const auto kind = static_cast<unsigned>(random() % 3);
                            std::vector<unsigned char> one(colours);
                            for (auto& sample : one) sample = static_cast<unsigned char>(random() % 256);
                            for (uint32_t i = 0; i < run && x < width; ++i, ++x) {
                                for (uint32_t c = 0; c < colours; ++c) {
                                    const unsigned char sample = kind == 0 ? paper : kind == 1 ? one[c] : static_cast<unsigned char>(random() % 256);
                                    pixels[std::size_t{x} * colours + c] = sample;
                                }
                            }
                        }
                        std::vector<unsigned char> bands(pixels.size());
                        for (uint32_t x = 0; x < width; ++x) {
                            for (uint32_t c = 0; c < colours; ++c) bands[std::size_t{c} * width + x] = pixels[std::size_t{x} * colours + c];
                        }
                        const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);
                        std::vector<std::vector<unsigned char>> got(planes, std::vector<unsigned char>(width, 0x5A));
                        std::vector<std::vector<unsigned char>> expected(planes, std::vector<unsigned char>(width, 0x5A));
                        std::vector<unsigned char*> gotPointers, expectedPointers;
                        for (std::size_t p = 0; p < planes; ++p) {
                            gotPointers.push_back(got[p].data());
                            expectedPointers.push_back(expected[p].data());
                        }
                        fast.Convert(pixels.data(), gotPointers.data());
                        plain.Convert(bands.data(), expectedPointers.data());
                        for (std::size_t p = 0; p < planes; ++p) ASSERT_EQ(got[p], expected[p]) << "plane " << entry.inputs[p].letter;
                    }
                }
            }
        }
    }
}

// Lines of paper with runs of ink between white runs, and lines of paper
// alone: a chunky line converted from its first to its last pixel that is
// not paper writes within that span what the banded line gives (a pixel at
// a time), leaves every tone outside it as it was, and outside it the
// banded line's tones are 0.
TEST(Colour, OnlyThePixelsBetweenThePaperAreConverted) {
    std::mt19937 random(31);
    for (const ColourSpace space : {ColourSpace::kRGB, ColourSpace::kSRGB, ColourSpace::kCMY, ColourSpace::kCMYK, ColourSpace::kKCMY,
                                    ColourSpace::kW, ColourSpace::kK}) {
        for (const char letter : {'A', 'C', 'G', 'K', 'N'}) {
            for (const bool grey : {false, true}) {
                const kit::CatalogEntry& entry = *kit::FindCatalogEntry(letter);
                for (const uint32_t width : {1u, 15u, 16u, 17u, 47u, 48u, 100u, 333u}) {
                    SCOPED_TRACE(testing::Message() << printpath::ColourSpaceName(space) << ", entry " << letter
                                                    << (grey ? ", grey" : "") << ", " << width << " pixels");
                    const PageFormat chunky = printpath::ChunkyFormat(space, 8, width, 1, 100, 100);
                    const PageFormat banded = Banded(space, 8, width);
                    const auto colours = static_cast<uint32_t>(chunky.colours);
                    const bool light = space == ColourSpace::kRGB || space == ColourSpace::kSRGB || space == ColourSpace::kW;
                    const unsigned char paper = light ? 255 : 0;
                    printpath::ColourConverter fast(chunky, entry, grey);
                    printpath::ColourConverter plain(banded, entry, grey);
                    for (int line = 0; line < 6; ++line) {
                        std::vector<unsigned char> pixels(std::size_t{width} * colours, paper);
                        for (auto x = static_cast<uint32_t>(random() % (width + 1)); line % 3 != 0 && x < width;) {
                            const uint32_t run = 1 + static_cast<uint32_t>(random() % 40);
                            const bool ink = random() % 2 == 0;
                            for (uint32_t i = 0; i < run && x < width; ++i, ++x) {
                                for (uint32_t c = 0; ink && c < colours; ++c) {
                                    // Now and then a sample of paper's beside ones of ink.
                                    pixels[std::size_t{x} * colours + c] =
                                        random() % 4 == 0 ? paper : static_cast<unsigned char>(random() % 256);
                                }
                            }
                        }
                        std::vector<unsigned char> bands(pixels.size());
                        for (uint32_t x = 0; x < width; ++x) {
                            for (uint32_t c = 0; c < colours; ++c) bands[std::size_t{c} * width + x] = pixels[std::size_t{x} * colours + c];
                        }
                        const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);
                        std::vector<std::vector<unsigned char>> got(planes, std::vector<unsigned char>(width, 0x5A));
                        std::vector<std::vector<unsigned char>> expected(planes, std::vector<unsigned char>(width, 0));
                        std::vector<unsigned char*> gotPointers, expectedPointers;
                        for (std::size_t p = 0; p < planes; ++p) {
                            gotPointers.push_back(got[p].data());
                            expectedPointers.push_back(expected[p].data());
                        }
                        const printpath::Span span = fast.ConvertInk(pixels.data(), gotPointers.data());
                        plain.Convert(bands.data(), expectedPointers.data());
                        // The pixels that are not paper, a sample at a time.
                        printpath::Span inked{static_cast<int32_t>(width), -1};
                        for (uint32_t x = 0; x < width * colours; ++x) {
                            if (pixels[x] == paper) continue;
                            inked.first = std::min(inked.first, static_cast<int32_t>(x / colours));
                            inked.last = static_cast<int32_t>(x / colours);
                        }
                        if (span.first != 0 || span.last != static_cast<int32_t>(width) - 1) {
                            ASSERT_EQ(span.first, inked.first);
                            ASSERT_EQ(span.last, inked.last);
                        }
                        for (std::size_t p = 0; p < planes; ++p) {
                            // Planes no ink of the page reaches are left alone.
                            if (fast.PlaneBlank(static_cast<int>(p)) || kit::InkOf(entry, static_cast<int>(p)) == kit::Ink::kExtra) continue;
                            for (uint32_t x = 0; x < width; ++x) {
                                const bool within = static_cast<int32_t>(x) >= span.first && static_cast<int32_t>(x) <= span.last;
                                if (within) {
                                    ASSERT_EQ(got[p][x], expected[p][x]) << "plane " << entry.inputs[p].letter << ", pixel " << x;
                                } else {
                                    ASSERT_EQ(got[p][x], 0x5A) << "plane " << entry.inputs[p].letter << ", pixel " << x;
                                    ASSERT_EQ(expected[p][x], 0) << "plane " << entry.inputs[p].letter << ", pixel " << x;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- levels

struct Area {
    std::vector<std::vector<unsigned char>> levels;
    double Mean(int top) const {
        double sum = 0;
        std::size_t count = 0;
        for (const auto& row : levels) {
            for (unsigned char level : row) sum += level;
            count += row.size();
        }
        return sum / static_cast<double>(count) / top;
    }
};

Area Reduce(printpath::Halftone method, int levels, const std::vector<unsigned char>& tones, uint32_t lines) {
    const auto width = static_cast<uint32_t>(tones.size());
    printpath::LineHalftoner halftoner(method, {levels}, width);
    Area area;
    for (uint32_t y = 0; y < lines; ++y) {
        std::vector<unsigned char> row(width);
        const unsigned char* tone = tones.data();
        unsigned char* level = row.data();
        printpath::Span span{};
        halftoner.Reduce(&tone, &level, &span, y);
        int32_t first = static_cast<int32_t>(width), last = -1;
        for (uint32_t x = 0; x < width; ++x) {
            EXPECT_LT(row[x], levels);
            if (row[x] != 0) {
                first = std::min(first, static_cast<int32_t>(x));
                last = static_cast<int32_t>(x);
            }
        }
        EXPECT_EQ(span.first, first);
        EXPECT_EQ(span.last, last);
        area.levels.push_back(std::move(row));
    }
    return area;
}

class Levels : public testing::TestWithParam<std::tuple<printpath::Halftone, int>> {};

TEST_P(Levels, KeepTheToneOnAverage) {
    const auto [method, levels] = GetParam();
    for (const int tone : {0, 1, 30, 64, 128, 200, 254, 255}) {
        SCOPED_TRACE(testing::Message() << "tone " << tone);
        const Area area = Reduce(method, levels, std::vector<unsigned char>(200, static_cast<unsigned char>(tone)), 64);
        const double tolerance = method == printpath::Halftone::kErrorDiffusion ? 0.01 : 0.02;
        EXPECT_NEAR(area.Mean(levels - 1), tone / 255.0, tolerance);
        if (tone == 0 || tone == 255) {
            EXPECT_EQ(area.Mean(levels - 1), tone / 255.0) << "paper and solid ink as they stand";
        }
    }
}

// Light ink leaves mostly positive error behind; none of it may reach the
// paper beside it, nor the paper below.
TEST_P(Levels, PaperBesideInkStaysClean) {
    const auto [method, levels] = GetParam();
    for (const int tone : {3, 20, 173}) {
        SCOPED_TRACE(testing::Message() << "tone " << tone);
        std::vector<unsigned char> tones(120, 0);
        for (std::size_t x = 0; x < 60; ++x) tones[x] = static_cast<unsigned char>(tone);
        const auto width = static_cast<uint32_t>(tones.size());
        printpath::LineHalftoner halftoner(method, {levels}, width);
        std::vector<unsigned char> row(width);
        const std::vector<unsigned char> paper(width, 0);
        for (uint32_t y = 0; y < 300; ++y) {
            const bool inked = y < 200;
            const unsigned char* line = inked ? tones.data() : paper.data();
            unsigned char* level = row.data();
            printpath::Span span{};
            halftoner.Reduce(&line, &level, &span, y);
            for (uint32_t x = inked ? 60 : 0; x < width; ++x) ASSERT_EQ(row[x], 0) << "pixel " << x << ", line " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, Levels,
                         testing::Combine(testing::Values(printpath::Halftone::kErrorDiffusion,
                                                          printpath::Halftone::kOrderedDither),
                                          testing::Values(2, 3, 4, 5, 6, 8, 10)));

TEST(Levels, DitherThresholdsAreEachValueOnce) {
    std::vector<int> seen(256, 0);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) ++seen[printpath::DitherThreshold(x, y)];
    }
    for (int count : seen) EXPECT_EQ(count, 1);
}

// The span of non-zero bytes, a byte at a time: {size, -1} when there are none.
printpath::Span PlainSpan(const std::vector<unsigned char>& bytes) {
    printpath::Span span{static_cast<int32_t>(bytes.size()), -1};
    for (std::size_t x = 0; x < bytes.size(); ++x) {
        if (bytes[x] == 0) continue;
        span.first = std::min(span.first, static_cast<int32_t>(x));
        span.last = static_cast<int32_t>(x);
    }
    return span;
}

// Lines of every length to a few hundred bytes, blank or with ink at a few
// random places: the span search finds what a byte-by-byte search finds.
TEST(Levels, NonZeroSpanIsThatOfEveryByte) {
    std::mt19937 random(5);
    for (uint32_t width = 0; width <= 300; ++width) {
        for (int round = 0; round < 20; ++round) {
            std::vector<unsigned char> bytes(width, 0);
            const auto marks = width == 0 ? 0u : static_cast<uint32_t>(random() % 4);
            for (uint32_t i = 0; i < marks; ++i) bytes[random() % width] = static_cast<unsigned char>(1 + random() % 255);
            const printpath::Span expected = PlainSpan(bytes);
            const printpath::Span got = printpath::NonZeroSpan(bytes.data(), width);
            ASSERT_EQ(got.first, expected.first) << width;
            ASSERT_EQ(got.last, expected.last) << width;
        }
    }
}

// Lines of every length to a few hundred bytes of one value with a few
// others at random places: the search for bytes other than a value finds
// what a byte-by-byte search finds.
TEST(Levels, SpanOtherThanAValueIsThatOfEveryByte) {
    std::mt19937 random(6);
    for (const int value : {0, 255, 17}) {
        for (uint32_t width = 0; width <= 300; ++width) {
            for (int round = 0; round < 10; ++round) {
                std::vector<unsigned char> bytes(width, static_cast<unsigned char>(value));
                const auto marks = width == 0 ? 0u : static_cast<uint32_t>(random() % 4);
                for (uint32_t i = 0; i < marks; ++i) {
                    bytes[random() % width] = static_cast<unsigned char>(value + 1 + random() % 255);
                }
                std::vector<unsigned char> other(width);
                for (uint32_t x = 0; x < width; ++x) other[x] = bytes[x] == value ? 0 : 1;
                const printpath::Span expected = PlainSpan(other);
                const printpath::Span got = printpath::SpanOtherThan(bytes.data(), width, static_cast<unsigned char>(value));
                ASSERT_EQ(got.first, expected.first) << width;
                ASSERT_EQ(got.last, expected.last) << width;
            }
        }
    }
}

// The error diffusion the stage must equal pixel for pixel, written plainly:
// serpentine Floyd-Steinberg over the span from the first to the last pixel
// with ink in any plane given, in 1/4096 level steps for the value and the
// error that arrives, 1/256 steps (rounded down) for the error a pixel
// leaves; what would land outside the span is dropped, paper and full ink
// take and pass none, and a plane left out keeps its error for later.
class PlainDiffusion {
public:
    PlainDiffusion(const std::vector<int>& levels, uint32_t width)
        : levels_(levels), width_(static_cast<int32_t>(width)), errors_(levels.size(), std::vector<int32_t>(width, 0)) {}

    void Reduce(const std::vector<const unsigned char*>& tones, std::vector<std::vector<unsigned char>>& levels) {
        int32_t first = width_, last = -1;
        for (const unsigned char* plane : tones) {
            for (int32_t x = 0; plane != nullptr && x < width_; ++x) {
                if (plane[x] != 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        for (std::size_t p = 0; p < tones.size(); ++p) {
            if (tones[p] == nullptr) continue;
            const int32_t top = levels_[p] - 1;
            std::vector<int32_t> next(static_cast<std::size_t>(width_), 0);
            levels[p].assign(static_cast<std::size_t>(width_), 0);
            const int32_t n = last - first + 1;
            int32_t ahead = 0;
            for (int32_t k = 0; k < n; ++k) {
                const int32_t x = leftToRight_ ? first + k : last - k;
                const int32_t step = leftToRight_ ? 1 : -1;
                const int32_t tone = tones[p][x];
                const int32_t value = (tone * top * 256 + 127) / 255;  // 1/256 level steps
                int32_t level = 0, error = 0;
                if (tone == 0 || tone == 255) {
                    level = value / 256;
                } else {
                    const int32_t want = value * 16 + errors_[p][static_cast<std::size_t>(x)] + ahead;
                    level = std::clamp(FloorDiv(want + 2048, 4096), 0, top);
                    error = FloorDiv(want - level * 4096, 16);
                }
                levels[p][static_cast<std::size_t>(x)] = static_cast<unsigned char>(level);
                if (k > 0) next[static_cast<std::size_t>(x - step)] += 3 * error;
                next[static_cast<std::size_t>(x)] += 5 * error;
                if (k + 1 < n) next[static_cast<std::size_t>(x + step)] += error;
                ahead = 7 * error;
            }
            errors_[p] = std::move(next);
        }
        leftToRight_ = !leftToRight_;
    }

private:
    static int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    std::vector<int> levels_;
    int32_t width_;
    std::vector<std::vector<int32_t>> errors_;
    bool leftToRight_ = true;
};

// Random tone lines: noise, runs of paper, of full ink and of one tone,
// lines of paper and full ink alone, and blank lines, so that the carried
// error meets every kind of neighbour.
std::vector<unsigned char> RandomTones(std::mt19937& random, uint32_t width) {
    std::vector<unsigned char> tones(width, 0);
    const auto kind = static_cast<unsigned>(random() % 10);
    if (kind == 0) return tones;
    if (kind >= 8) {
        // Paper and full ink alone, as text is.
        for (uint32_t x = 0; x < width; ++x) tones[x] = (x / (1 + kind)) % 3 == 0 && random() % 4 != 0 ? 255 : 0;
        return tones;
    }
    for (uint32_t x = 0; x < width;) {
        const uint32_t run = std::min<uint32_t>(width - x, 1 + static_cast<uint32_t>(random() % (kind < 3 ? 4 : 40)));
        const auto what = static_cast<unsigned>(random() % 6);
        const auto tone = static_cast<unsigned char>(what == 0 ? 0 : what == 1 ? 255 : random() % 256);
        for (uint32_t i = 0; i < run; ++i, ++x) tones[x] = what < 4 && kind > 3 ? tone : static_cast<unsigned char>(random() % 256);
    }
    return tones;
}

// Every level count of 2 to 16, up to five planes a line, widths from a
// pixel to more than a vector's width many times over, with planes now and
// then left out: the stage's levels and spans are those of the plain
// diffusion on every line.
TEST(Levels, ErrorDiffusionEqualsThePlainOne) {
    std::mt19937 random(2024);
    std::vector<uint32_t> widths;
    for (uint32_t width = 1; width <= 40; ++width) widths.push_back(width);
    for (const uint32_t width : {63u, 64u, 65u, 127u, 129u, 255u, 1000u, 4961u}) widths.push_back(width);
    for (int round = 0; round < 3; ++round) {
        for (const uint32_t width : widths) {
            const std::size_t planes = 1 + random() % 5;
            std::vector<int> levels;
            for (std::size_t p = 0; p < planes; ++p) levels.push_back(2 + static_cast<int>(random() % 15));
            SCOPED_TRACE(testing::Message() << "width " << width << ", " << planes << " planes, round " << round);
            printpath::LineHalftoner halftoner(printpath::Halftone::kErrorDiffusion, levels, width);
            PlainDiffusion plain(levels, width);
            const uint32_t lines = width > 1000 ? 4 : 9;
            for (uint32_t y = 0; y < lines; ++y) {
                std::vector<std::vector<unsigned char>> tones(planes);
                std::vector<const unsigned char*> given(planes);
                for (std::size_t p = 0; p < planes; ++p) {
                    tones[p] = RandomTones(random, width);
                    given[p] = random() % 16 == 0 ? nullptr : tones[p].data();
                }
                std::vector<std::vector<unsigned char>> expected(planes);
                plain.Reduce(given, expected);
                std::vector<std::vector<unsigned char>> got(planes, std::vector<unsigned char>(width, 0xEE));
                std::vector<unsigned char*> out(planes);
                for (std::size_t p = 0; p < planes; ++p) out[p] = got[p].data();
                std::vector<printpath::Span> spans(planes, printpath::Span{-7, -7});
                halftoner.Reduce(given.data(), out.data(), spans.data(), y);
                for (std::size_t p = 0; p < planes; ++p) {
                    if (given[p] == nullptr) {
                        EXPECT_EQ(got[p], std::vector<unsigned char>(width, 0xEE)) << "a plane left out is not written";
                        continue;
                    }
                    ASSERT_EQ(got[p], expected[p]) << "plane " << p << " (" << levels[p] << " levels), line " << y;
                    const printpath::Span span = PlainSpan(expected[p]);
                    EXPECT_EQ(spans[p].first, span.first);
                    EXPECT_EQ(spans[p].last, span.last);
                }
            }
        }
    }
}

// Tone lines with white runs, of paper alone now and then, given with a
// span around their ink (wider at random, with noise beyond it that must
// not be read), into level lines kept from line to line: the levels and
// spans are those of the whole line reduced into fresh level lines, for
// error diffusion and the dither, with planes now and then left out.
TEST(Levels, ReducingWithinTheInkEqualsReducingTheWholeLine) {
    std::mt19937 random(77);
    for (const printpath::Halftone method : {printpath::Halftone::kErrorDiffusion, printpath::Halftone::kOrderedDither}) {
        for (const uint32_t width : {1u, 7u, 8u, 9u, 31u, 64u, 65u, 200u, 1000u}) {
            for (int round = 0; round < 4; ++round) {
                const std::size_t planes = 1 + random() % 5;
                std::vector<int> levels;
                for (std::size_t p = 0; p < planes; ++p) levels.push_back(2 + static_cast<int>(random() % 15));
                SCOPED_TRACE(testing::Message() << (method == printpath::Halftone::kOrderedDither ? "dither, " : "")
                                                << "width " << width << ", " << planes << " planes, round " << round);
                printpath::LineHalftoner whole(method, levels, width);
                printpath::LineHalftoner within(method, levels, width);
                std::vector<std::vector<unsigned char>> kept(planes, std::vector<unsigned char>(width, 0));
                for (uint32_t y = 0; y < 12; ++y) {
                    // Ink between first and last, paper around it.
                    const auto first = static_cast<int32_t>(random() % width);
                    const auto last = std::min(static_cast<int32_t>(width) - 1, first + static_cast<int32_t>(random() % width));
                    const bool paper = random() % 5 == 0;
                    std::vector<std::vector<unsigned char>> tones(planes, std::vector<unsigned char>(width, 0));
                    std::vector<const unsigned char*> given(planes);
                    for (std::size_t p = 0; p < planes; ++p) {
                        if (!paper) {
                            const std::vector<unsigned char> ink = RandomTones(random, width);
                            std::copy(ink.begin() + first, ink.begin() + last + 1, tones[p].begin() + first);
                        }
                        given[p] = random() % 16 == 0 ? nullptr : tones[p].data();
                    }
                    // The span given: around the ink, or nothing for paper.
                    printpath::Span span{static_cast<int32_t>(width), -1};
                    if (!paper) {
                        span.first = std::max(0, first - static_cast<int32_t>(random() % 20));
                        span.last = std::min(static_cast<int32_t>(width) - 1, last + static_cast<int32_t>(random() % 20));
                    }
                    std::vector<std::vector<unsigned char>> noisy = tones;
                    for (auto& plane : noisy) {
                        for (int32_t x = 0; x < static_cast<int32_t>(width); ++x) {
                            if (x < span.first || x > span.last) plane[static_cast<std::size_t>(x)] = static_cast<unsigned char>(random());
                        }
                    }
                    std::vector<const unsigned char*> noisyGiven(planes);
                    for (std::size_t p = 0; p < planes; ++p) noisyGiven[p] = given[p] == nullptr ? nullptr : noisy[p].data();

                    std::vector<std::vector<unsigned char>> expected(planes, std::vector<unsigned char>(width, 0xEE));
                    std::vector<unsigned char*> expectedOut(planes);
                    std::vector<unsigned char*> keptOut(planes);
                    for (std::size_t p = 0; p < planes; ++p) {
                        expectedOut[p] = expected[p].data();
                        keptOut[p] = kept[p].data();
                    }
                    std::vector<printpath::Span> expectedSpans(planes, printpath::Span{-7, -7});
                    std::vector<printpath::Span> spans(planes, printpath::Span{-7, -7});
                    whole.Reduce(given.data(), expectedOut.data(), expectedSpans.data(), y);
                    within.ReduceWithin(noisyGiven.data(), keptOut.data(), spans.data(), y, span);
                    for (std::size_t p = 0; p < planes; ++p) {
                        if (given[p] == nullptr) continue;
                        ASSERT_EQ(kept[p], expected[p]) << "plane " << p << " (" << levels[p] << " levels), line " << y;
                        EXPECT_EQ(spans[p].first, expectedSpans[p].first);
                        EXPECT_EQ(spans[p].last, expectedSpans[p].last);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- packing

struct PackCase {
    int bits;
    std::vector<unsigned char> levels;
    std::vector<unsigned char> bytes;  // up to the last non-blank pixel's byte
    int16_t leading;
    int16_t trailing;
};

TEST(Packing, LevelsToBytesWithTheBlankMargins) {
    const PackCase cases[] = {
        {1, {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}, {0x18, 0x40}, 3, 1},
        {2, {0, 0, 0, 0, 0, 2, 1, 0}, {0x00, 0x24}, 5, 1},
        {4, {9, 0, 0, 15, 3}, {0x90, 0x0F, 0x30}, 0, 0},
        {4, {0, 0, 0, 0, 0, 0, 0}, {}, 7, 0},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.levels.size() << " pixels");
        const auto width = static_cast<uint32_t>(c.levels.size());
        printpath::PlanePacker packer(c.bits, width);
        PlaneLine line{};
        printpath::Span span{static_cast<int32_t>(width), -1};
        for (uint32_t x = 0; x < width; ++x) {
            if (c.levels[x] != 0) {
                span.first = std::min(span.first, static_cast<int32_t>(x));
                span.last = static_cast<int32_t>(x);
            }
        }
        packer.Pack(c.levels.data(), span, line);
        if (c.bytes.empty()) {
            EXPECT_EQ(line.data, nullptr);
            continue;
        }
        ASSERT_NE(line.data, nullptr);
        EXPECT_EQ(line.pixelCount, static_cast<int16_t>(width));
        EXPECT_EQ(line.leadingBlank, c.leading);
        EXPECT_EQ(line.trailingBlank, c.trailing);
        EXPECT_EQ(std::vector<unsigned char>(line.data, line.data + c.bytes.size()), c.bytes);
    }
}

// Random levels within random spans, at every depth and many widths, one
// line after another through one packer: the bytes are those of a plain
// packing, a pixel at a time, with zeros around the span.
TEST(Packing, EqualsThePlainPackingOfEveryPixel) {
    std::mt19937 random(77);
    for (const int bits : {1, 2, 4, 8}) {
        std::vector<uint32_t> widths;
        for (uint32_t width = 1; width <= 70; ++width) widths.push_back(width);
        for (const uint32_t width : {127u, 128u, 129u, 1000u, 4961u}) widths.push_back(width);
        for (const uint32_t width : widths) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " pixels");
            printpath::PlanePacker packer(bits, width);
            for (int line = 0; line < 6; ++line) {
                std::vector<unsigned char> levels(width, 0);
                const auto first = static_cast<int32_t>(random() % width);
                const auto last = first + static_cast<int32_t>(random() % (width - static_cast<uint32_t>(first)));
                for (int32_t x = first; x <= last; ++x) levels[static_cast<std::size_t>(x)] = static_cast<unsigned char>(random() % (1u << bits));
                levels[static_cast<std::size_t>(first)] = levels[static_cast<std::size_t>(last)] = 1;
                std::vector<unsigned char> expected((width * static_cast<uint32_t>(bits) + 7) / 8, 0);
                for (uint32_t x = 0; x < width; ++x) {
                    const uint32_t bit = x * static_cast<uint32_t>(bits);
                    expected[bit / 8] = static_cast<unsigned char>(expected[bit / 8] | levels[x] << (8 - bits - static_cast<int>(bit % 8)));
                }
                PlaneLine packed{};
                packer.Pack(levels.data(), {first, last}, packed);
                ASSERT_NE(packed.data, nullptr);
                EXPECT_EQ(packed.leadingBlank, first);
                EXPECT_EQ(packed.trailingBlank, static_cast<int32_t>(width) - 1 - last);
                ASSERT_EQ(std::vector<unsigned char>(packed.data, packed.data + expected.size()), expected) << "line " << line;
            }
        }
    }
}

// The module rewrites a line's bytes in place (3-level packing writes from
// byte 0); the next line must find zeros outside its own span all the same.
TEST(Packing, ANewLineStartsFromZerosWhateverTheModuleWrote) {
    printpath::PlanePacker packer(2, 40);
    std::vector<unsigned char> levels(40, 0);
    for (std::size_t x = 20; x < 40; ++x) levels[x] = 2;
    PlaneLine line{};
    packer.Pack(levels.data(), {20, 39}, line);
    std::memset(line.data, 0xA5, 10);  // what in-place packing may leave
    std::vector<unsigned char> next(40, 0);
    next[39] = 1;
    packer.Pack(next.data(), {39, 39}, line);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(line.data[i], 0) << i;
    EXPECT_EQ(line.data[9], 0x01);
}

// ---------------------------------------------------------------- sources

std::span<const unsigned char> Bytes(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// A raster written with libcups: `pages` pages of `format`, line y of page p
// filled with the byte p * 16 + y.
std::string WriteRaster(const std::string& path, cups_mode_t mode, cups_cspace_t space, unsigned bits, unsigned width,
                        unsigned height, int pages) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    cups_raster_t* raster = cupsRasterOpen(fd, mode);
    for (int p = 0; p < pages; ++p) {
        cups_page_header2_t header;
        std::memset(&header, 0, sizeof header);
        header.HWResolution[0] = header.HWResolution[1] = 300;
        header.PageSize[0] = 100;
        header.PageSize[1] = 100;
        header.cupsWidth = width;
        header.cupsHeight = height;
        header.cupsColorSpace = space;
        header.cupsBitsPerColor = bits;
        header.cupsColorOrder = CUPS_ORDER_CHUNKED;
        const unsigned colours = space == CUPS_CSPACE_SRGB || space == CUPS_CSPACE_RGB ? 3 : space == CUPS_CSPACE_CMYK ? 4 : 1;
        header.cupsNumColors = colours;
        header.cupsBitsPerPixel = colours * bits;
        header.cupsBytesPerLine = (width * header.cupsBitsPerPixel + 7) / 8;
        std::strcpy(header.MediaClass, "PwgRaster");
        cupsRasterWriteHeader2(raster, &header);
        for (unsigned y = 0; y < height; ++y) {
            std::vector<unsigned char> line(header.cupsBytesPerLine, static_cast<unsigned char>(p * 16 + static_cast<int>(y)));
            cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
        }
    }
    cupsRasterClose(raster);
    close(fd);
    return path;
}

TEST(CupsRaster, EveryVersionReadsBackPageByPage) {
    const std::string folder = TestFolder("stages-raster");
    const struct {
        const char* name;
        cups_mode_t mode;
        cups_cspace_t space;
        unsigned bits;
    } kinds[] = {
        {"v3", CUPS_RASTER_WRITE, CUPS_CSPACE_CMYK, 8},
        {"v2 compressed", CUPS_RASTER_WRITE_COMPRESSED, CUPS_CSPACE_RGB, 16},
        {"pwg", CUPS_RASTER_WRITE_PWG, CUPS_CSPACE_SRGB, 8},
        {"pwg 16-bit grey", CUPS_RASTER_WRITE_PWG, CUPS_CSPACE_SW, 16},
    };
    for (const auto& kind : kinds) {
        for (const bool fromMemory : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (fromMemory ? " from memory" : " from a file"));
            const std::string path = WriteRaster(folder + "/" + std::string(kind.name) + ".ras", kind.mode, kind.space,
                                                 kind.bits, 7, 5, 2);
            const std::string bytes = ReadFile(path);
            std::string error;
            const std::unique_ptr<printpath::RasterSource> source =
                fromMemory ? std::make_unique<printpath::CupsRasterSource>(Bytes(bytes), "memory")
                           : printpath::OpenRasterFile(path, error);
            ASSERT_TRUE(source) << error;
            for (int p = 0; p < 2; ++p) {
                PageFormat format;
                ASSERT_EQ(source->NextPage(format), printpath::SourceStatus::kPage) << source->error();
                EXPECT_EQ(format.width, 7u);
                EXPECT_EQ(format.height, 5u);
                EXPECT_EQ(format.xdpi, 300u);
                EXPECT_EQ(format.bitsPerColour, static_cast<int>(kind.bits));
                std::vector<unsigned char> line(format.bytesPerLine);
                for (int y = 0; y < 5; ++y) {
                    ASSERT_TRUE(source->ReadLine(line.data())) << source->error();
                    EXPECT_EQ(line,
                              std::vector<unsigned char>(format.bytesPerLine, static_cast<unsigned char>(p * 16 + y)));
                }
            }
            PageFormat format;
            EXPECT_EQ(source->NextPage(format), printpath::SourceStatus::kEnd) << source->error();
        }
    }
}

// Compressed rasters reach libcups a byte at a time: a header whose lines
// are longer than any page takes is refused before libcups has it whole
// (it would set aside a buffer of that length first), and a stream cut
// inside a later header is told from one that ends, as uncompressed.
TEST(CupsRaster, CompressedHeadersAskingTooMuchOrCutShortAreRefused) {
    const std::string folder = TestFolder("stages-raster-refused");
    const auto written = [&](const char* name, cups_mode_t mode) {
        return ReadFile(WriteRaster(folder + "/" + name + ".ras", mode, CUPS_CSPACE_K, 8, 40, 3, 2));
    };
    // The line length of the first header, in the header's byte order.
    const auto withLineBytes = [](std::string raster, uint32_t lineBytes, bool turnedRound) {
        if (turnedRound) lineBytes = __builtin_bswap32(lineBytes);
        std::memcpy(raster.data() + 4 + offsetof(cups_page_header2_t, cupsBytesPerLine), &lineBytes, 4);
        return raster;
    };
    const std::string v3 = written("v3", CUPS_RASTER_WRITE);
    const std::string v2 = written("v2", CUPS_RASTER_WRITE_COMPRESSED);
    const std::string pwg = written("pwg", CUPS_RASTER_WRITE_PWG);
    // An Apple raster of one page whose width, at 8 bits a pixel, asks for
    // lines of 0x10000000 bytes.
    std::string apple = "UNIRAST";
    apple.append(1, '\0');
    apple.append("\0\0\0\1", 4);
    std::string appleHeader(32, '\0');
    appleHeader[0] = 8;                       // bits per pixel
    appleHeader[12] = 0x10;                   // width 0x10000000
    appleHeader[19] = 1;                      // one line
    appleHeader[23] = 100;                    // 100 dpi
    apple += appleHeader;
    const std::size_t secondHeader = 4 + sizeof(cups_page_header2_t) + 3 * 40;  // uncompressed
    const struct {
        const char* name;
        std::string raster;
        int pages;             // read before the failure
        const char* reason;
    } cases[] = {
        {"v2 lines of 4 GiB", withLineBytes(v2, 0xF0000000u, false), 0, "page 1: lines of 4026531840 bytes are not taken"},
        {"pwg lines of 4 GiB", withLineBytes(pwg, 0xFFFFFFF0u, true), 0, "page 1: lines of 4294967280 bytes are not taken"},
        {"pwg lines one byte too long", withLineBytes(pwg, 262137, true), 0, "lines of 262137 bytes are not taken (at most 262136"},
        {"pwg lines at the most taken", withLineBytes(pwg, 262136, true), 0, "262136 bytes per line do not match 40 pixels"},
        {"apple lines of 256 MiB", apple, 0, "page 1: lines of 268435456 bytes are not taken"},
        {"v3 cut inside the second header", v3.substr(0, secondHeader + 100), 1, "ends inside the header of page 2"},
        {"v2 cut inside the second header", v2.substr(0, v2.size() - 40), 1, "ends inside the header of page 2"},
        {"pwg cut inside the second header", pwg.substr(0, pwg.size() - 1000), 1, "ends inside the header of page 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printpath::CupsRasterSource source(Bytes(c.raster), "the raster");
        PageFormat format;
        for (int p = 0; p < c.pages; ++p) {
            ASSERT_EQ(source.NextPage(format), printpath::SourceStatus::kPage) << source.error();
            std::vector<unsigned char> line(format.bytesPerLine);
            for (uint32_t y = 0; y < format.height; ++y) ASSERT_TRUE(source.ReadLine(line.data())) << source.error();
        }
        EXPECT_EQ(source.NextPage(format), printpath::SourceStatus::kError);
        EXPECT_NE(source.error().find(c.reason), std::string::npos) << source.error();
    }
}

struct PngCase {
    const char* name;
    int colourType;
    int depth;
    std::vector<unsigned char> row;           // one row as written, 2 pixels
    ColourSpace space;
    std::vector<unsigned char> expected;      // as read: 8-bit sW or sRGB
    bool interlaced;
};

TEST(Png, EveryKindReadsAsGreyOrRgbOnWhitePaper) {
    const std::string folder = TestFolder("stages-png");
    const PngCase cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {10, 200}, ColourSpace::kSW, {10, 200}, false},
        {"grey_2bit", PNG_COLOR_TYPE_GRAY, 2, {0x1B}, ColourSpace::kSW, {0, 85}, false},
        {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 0, 0, 255}, ColourSpace::kSW, {255, 0}, false},
        {"rgb_16bit", PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0, 0, 0x80, 0x7F, 0, 0, 0, 0, 0xFF, 0xFF},
         ColourSpace::kSRGB, {255, 0, 128, 0, 0, 255}, false},
        {"rgba_half", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 128, 255, 0, 0, 255}, ColourSpace::kSRGB,
         {127, 127, 127, 255, 0, 0}, false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, ColourSpace::kSRGB, {0, 0, 255, 255, 0, 0}, false},
        {"interlaced", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, ColourSpace::kSRGB, {1, 2, 3, 4, 5, 6}, true},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".png";
        WritePng(path, c.colourType, c.depth, 2, 3, {c.row, c.row, c.row}, c.interlaced, 150);
        printpath::PngSource source(path);
        PageFormat format;
        ASSERT_EQ(source.NextPage(format), printpath::SourceStatus::kPage) << source.error();
        EXPECT_EQ(format.space, c.space);
        EXPECT_EQ(format.width, 2u);
        EXPECT_EQ(format.height, 3u);
        EXPECT_EQ(format.xdpi, 150u);
        std::vector<unsigned char> line(format.bytesPerLine);
        for (int y = 0; y < 3; ++y) {
            ASSERT_TRUE(source.ReadLine(line.data())) << source.error();
            EXPECT_EQ(line, c.expected);
        }
        EXPECT_EQ(source.NextPage(format), printpath::SourceStatus::kEnd);
    }
}

TEST(Png, BrokenImagesAreNamed) {
    const std::string folder = TestFolder("stages-png-broken");
    WriteFile(folder + "/not.png", "GIF89a, not a PNG at all");
    printpath::PngSource notPng(folder + "/not.png");
    PageFormat format;
    EXPECT_EQ(notPng.NextPage(format), printpath::SourceStatus::kError);
    EXPECT_EQ(notPng.error(), folder + "/not.png is not a PNG image");

    std::vector<std::vector<unsigned char>> rows(64, std::vector<unsigned char>(64 * 3));
    std::mt19937 random(3);
    for (auto& row : rows) {
        for (auto& byte : row) byte = static_cast<unsigned char>(random());
    }
    WritePng(folder + "/whole.png", PNG_COLOR_TYPE_RGB, 8, 64, 64, rows);
    const std::string whole = ReadFile(folder + "/whole.png");
    WriteFile(folder + "/cut.png", whole.substr(0, whole.size() / 2));
    printpath::PngSource cut(folder + "/cut.png");
    ASSERT_EQ(cut.NextPage(format), printpath::SourceStatus::kPage) << cut.error();
    std::vector<unsigned char> line(format.bytesPerLine);
    bool failed = false;
    for (uint32_t y = 0; y < format.height && !failed; ++y) failed = !cut.ReadLine(line.data());
    EXPECT_TRUE(failed);
    EXPECT_NE(cut.error().find("cut.png is a broken PNG image at row"), std::string::npos) << cut.error();

    printpath::PngSource missing(folder + "/missing.png");
    EXPECT_EQ(missing.NextPage(format), printpath::SourceStatus::kError);
    EXPECT_EQ(missing.error(), "cannot read " + folder + "/missing.png: No such file or directory");
}

TEST(Jpeg, GreyRgbAndCmykReadAsGreyOrRgbWithTheirResolution) {
    const std::string folder = TestFolder("stages-jpeg");
    const struct {
        const char* name;
        int components;
        std::vector<unsigned char> pixel;
        uint16_t density;
        uint8_t unit;
        ColourSpace space;
        std::vector<unsigned char> expected;
        uint32_t dpi;
    } cases[] = {
        {"grey", 1, {100}, 150, 1, ColourSpace::kSW, {100}, 150},
        {"rgb_per_centimetre", 3, {200, 50, 10}, 59, 2, ColourSpace::kSRGB, {200, 50, 10}, 150},
        // Adobe's CMYK: 255 is no ink. Full cyan is the light of green and blue.
        {"cmyk_cyan", 4, {0, 255, 255, 255}, 0, 0, ColourSpace::kSRGB, {0, 255, 255}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".jpg";
        WriteJpeg(path, c.components, c.pixel, 16, 16, c.density, c.unit);
        printpath::InputKind kind = printpath::InputKind::kUnknown;
        std::string error;
        ASSERT_TRUE(printpath::DetectInputKind(path, kind, error)) << error;
        EXPECT_EQ(kind, printpath::InputKind::kJpeg);
        printpath::JpegSource source(path);
        PageFormat format;
        ASSERT_EQ(source.NextPage(format), printpath::SourceStatus::kPage) << source.error();
        EXPECT_EQ(format.space, c.space);
        EXPECT_EQ(format.width, 16u);
        EXPECT_EQ(format.height, 16u);
        EXPECT_EQ(format.xdpi, c.dpi);
        std::vector<unsigned char> line(format.bytesPerLine);
        for (uint32_t y = 0; y < 16; ++y) {
            ASSERT_TRUE(source.ReadLine(line.data())) << source.error();
            for (uint32_t x = 0; x < 16; ++x) {
                for (std::size_t k = 0; k < c.expected.size(); ++k) {
                    EXPECT_NEAR(line[x * c.expected.size() + k], c.expected[k], 3) << "pixel " << x << " of row " << y;
                }
            }
        }
        EXPECT_EQ(source.NextPage(format), printpath::SourceStatus::kEnd);
    }
    // A JPEG cut short in its header or its pixels is named (libjpeg alone
    // would print the rows after the cut grey); one that lacks only its end
    // marker reads whole.
    WriteJpeg(folder + "/whole.jpg", 3, {1, 2, 3}, 64, 64, 72, 1, true);
    const std::string whole = ReadFile(folder + "/whole.jpg");
    const struct {
        const char* name;
        std::size_t length;
        bool fails;
    } cuts[] = {
        {"in_its_header", 300, true},
        {"in_its_pixels", whole.size() / 2, true},
        {"before_its_end_marker", whole.size() - 2, false},
    };
    PageFormat format;
    std::vector<unsigned char> line(64 * 3);
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/cut_" + c.name + ".jpg";
        WriteFile(path, whole.substr(0, c.length));
        printpath::JpegSource cut(path);
        bool failed = cut.NextPage(format) != printpath::SourceStatus::kPage;
        for (uint32_t y = 0; y < 64 && !failed; ++y) failed = !cut.ReadLine(line.data());
        EXPECT_EQ(failed, c.fails) << cut.error();
        if (c.fails) {
            EXPECT_NE(cut.error().find(path + " is a broken JPEG image"), std::string::npos) << cut.error();
        }
    }
    WriteFile(folder + "/none.jpg", "not a JPEG");
    printpath::JpegSource none(folder + "/none.jpg");
    EXPECT_EQ(none.NextPage(format), printpath::SourceStatus::kError);
    EXPECT_NE(none.error().find("none.jpg is a broken JPEG image"), std::string::npos) << none.error();
}

TEST(Tiff, EveryImageAPageOfRgbOnWhitePaper) {
    const std::string folder = TestFolder("stages-tiff");
    // Row y of an RGB image: pixel x is (x, y, x + y).
    const auto rgb = [](uint32_t width) {
        return [width](uint32_t y) {
            std::vector<unsigned char> row;
            for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y), static_cast<unsigned char>(x + y)});
            return row;
        };
    };
    const std::string path = folder + "/pages.tif";
    WriteTiff(path,
              {// 100 rows: more than a band of rows read at a time.
               TiffImage{5, 100, 3, 8, PHOTOMETRIC_RGB, false, false, rgb(5)},
               // Grey, black at 0.
               TiffImage{3, 2, 1, 8, PHOTOMETRIC_MINISBLACK, false, false,
                         [](uint32_t) { return std::vector<unsigned char>{0, 128, 255}; }},
               // Half-transparent black: mid grey on white.
               TiffImage{1, 1, 4, 8, PHOTOMETRIC_RGB, true, false,
                         [](uint32_t) { return std::vector<unsigned char>{0, 0, 0, 128}; }},
               // 16 bits (0xFFFF, 0x8000, 0 in this machine's order): the high bytes.
               TiffImage{1, 1, 3, 16, PHOTOMETRIC_RGB, false, false,
                         [](uint32_t) {
                             const uint16_t samples[3] = {0xFFFF, 0x8000, 0};
                             std::vector<unsigned char> row(6);
                             std::memcpy(row.data(), samples, 6);
                             return row;
                         }},
               // Tiles that do not fill the image's edge.
               TiffImage{40, 20, 3, 8, PHOTOMETRIC_RGB, false, true, rgb(40)}},
              150);
    printpath::InputKind kind = printpath::InputKind::kUnknown;
    std::string error;
    ASSERT_TRUE(printpath::DetectInputKind(path, kind, error)) << error;
    EXPECT_EQ(kind, printpath::InputKind::kTiff);
    printpath::TiffSource source(path);
    const struct {
        uint32_t width, height;
        std::function<std::vector<unsigned char>(uint32_t)> expected;
    } pages[] = {
        {5, 100, rgb(5)},
        {3, 2, [](uint32_t) { return std::vector<unsigned char>{0, 0, 0, 128, 128, 128, 255, 255, 255}; }},
        {1, 1, [](uint32_t) { return std::vector<unsigned char>{127, 127, 127}; }},
        {1, 1, [](uint32_t) { return std::vector<unsigned char>{255, 128, 0}; }},
        {40, 20, rgb(40)},
    };
    for (std::size_t p = 0; p < std::size(pages); ++p) {
        SCOPED_TRACE(p);
        PageFormat format;
        ASSERT_EQ(source.NextPage(format), printpath::SourceStatus::kPage) << source.error();
        EXPECT_EQ(format.space, ColourSpace::kSRGB);
        EXPECT_EQ(format.width, pages[p].width);
        EXPECT_EQ(format.height, pages[p].height);
        EXPECT_EQ(format.xdpi, 150u);
        std::vector<unsigned char> line(format.bytesPerLine);
        for (uint32_t y = 0; y < format.height; ++y) {
            ASSERT_TRUE(source.ReadLine(line.data())) << source.error();
            ASSERT_EQ(line, pages[p].expected(y)) << "row " << y;
        }
    }
    PageFormat format;
    EXPECT_EQ(source.NextPage(format), printpath::SourceStatus::kEnd);

    // A TIFF cut inside its pixels, and a missing one, are named.
    WriteTiff(folder + "/whole.tif", {TiffImage{64, 64, 3, 8, PHOTOMETRIC_RGB, false, false, rgb(64)}}, 0);
    const std::string whole = ReadFile(folder + "/whole.tif");
    WriteFile(folder + "/cut.tif", whole.substr(0, whole.size() / 3));
    printpath::TiffSource cut(folder + "/cut.tif");
    bool failed = cut.NextPage(format) != printpath::SourceStatus::kPage;
    std::vector<unsigned char> line(64 * 3);
    for (uint32_t y = 0; y < 64 && !failed; ++y) failed = !cut.ReadLine(line.data());
    EXPECT_TRUE(failed);
    EXPECT_NE(cut.error().find("cut.tif"), std::string::npos) << cut.error();
    printpath::TiffSource missing(folder + "/missing.tif");
    EXPECT_EQ(missing.NextPage(format), printpath::SourceStatus::kError);
    EXPECT_EQ(missing.error(), "cannot read " + folder + "/missing.tif: No such file or directory");
}

// An image too wide for a band of 64 rows is read in bands of fewer; one
// wider than any taken is named before anything is held for it (a few
// bytes of a directory may claim four billion pixels).
TEST(Tiff, WideImagesReadInNarrowerBandsAndTooWideOnesAreNamed) {
    const std::string folder = TestFolder("stages-tiff-wide");
    // 1-bit black and white, 300,000 pixels wide: a byte of 0x0F or 0xF0 by
    // the row, so that rows of the bands alternate.
    const uint32_t width = 300000, height = 40;
    const auto row = [](uint32_t y) { return std::vector<unsigned char>(width / 8, y % 3 == 0 ? 0x0F : 0xF0); };
    WriteTiff(folder + "/wide.tif", {TiffImage{width, height, 1, 1, PHOTOMETRIC_MINISBLACK, false, false, row}}, 0);
    printpath::TiffSource wide(folder + "/wide.tif");
    PageFormat format;
    ASSERT_EQ(wide.NextPage(format), printpath::SourceStatus::kPage) << wide.error();
    ASSERT_EQ(format.width, width);
    std::vector<unsigned char> line(format.bytesPerLine);
    for (uint32_t y = 0; y < height; ++y) {
        ASSERT_TRUE(wide.ReadLine(line.data())) << wide.error();
        const unsigned char first = y % 3 == 0 ? 0 : 255;  // the first pixel of each group of eight
        for (uint32_t x : {0u, 3u, 4u, 7u, width - 8, width - 1}) {
            const unsigned char expected = (x % 8 < 4) == (first == 0) ? 0 : 255;
            ASSERT_EQ(line[3 * x], expected) << "pixel " << x << " of row " << y;
            ASSERT_EQ(line[3 * x + 2], expected) << "pixel " << x << " of row " << y;
        }
    }
    EXPECT_EQ(wide.NextPage(format), printpath::SourceStatus::kEnd);

    // The same file claiming 4,294,967,295 pixels a row: its directory's
    // width entry (tag 256, a 32-bit number, one of them) changed.
    std::string bytes = ReadFile(folder + "/wide.tif");
    const uint16_t entry[4] = {256, TIFF_LONG, 1, 0};
    std::string widthEntry(12, '\0');
    std::memcpy(widthEntry.data(), entry, 8);
    std::memcpy(widthEntry.data() + 8, &width, 4);
    const std::size_t at = bytes.find(widthEntry);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 8, 4, std::string(4, '\xFF'));
    WriteFile(folder + "/too_wide.tif", bytes);
    printpath::TiffSource tooWide(folder + "/too_wide.tif");
    EXPECT_EQ(tooWide.NextPage(format), printpath::SourceStatus::kError);
    EXPECT_EQ(tooWide.error(), folder + "/too_wide.tif: image 1 is 4294967295 pixels wide; at most 1000000 are taken");
}

// A strip that cannot be read (here one that lies past the file's end)
// fails its rows, named, rather than printing what was read before it.
TEST(Tiff, AStripThatCannotBeReadIsNamed) {
    const std::string folder = TestFolder("stages-tiff-strip");
    const auto grey = [](uint32_t y) { return std::vector<unsigned char>(64, static_cast<unsigned char>(y)); };
    WriteTiff(folder + "/whole.tif", {TiffImage{64, 64, 1, 8, PHOTOMETRIC_MINISBLACK, false, false, grey}}, 0);
    // The directory (this machine's byte order): its StripOffsets entry
    // (tag 273) points at the eight strips' offsets; the sixth is moved out.
    std::string bytes = ReadFile(folder + "/whole.tif");
    const auto number = [&](std::size_t at, std::size_t size) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, size);
        return value;
    };
    const uint32_t directory = number(4, 4);
    uint32_t offsets = 0;
    for (uint32_t i = 0; i < number(directory, 2); ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t{i};
        if (number(entry, 2) == TIFFTAG_STRIPOFFSETS && number(entry + 4, 4) == 8) offsets = number(entry + 8, 4);
    }
    ASSERT_NE(offsets, 0u);
    const uint32_t pastTheEnd = 0x7FFFFFF0;
    bytes.replace(offsets + 4 * 5, 4, std::string(reinterpret_cast<const char*>(&pastTheEnd), 4));
    WriteFile(folder + "/strip_past_the_end.tif", bytes);

    printpath::TiffSource source(folder + "/strip_past_the_end.tif");
    PageFormat format;
    ASSERT_EQ(source.NextPage(format), printpath::SourceStatus::kPage) << source.error();
    std::vector<unsigned char> line(format.bytesPerLine);
    uint32_t rows = 0;
    while (rows < format.height && source.ReadLine(line.data())) {
        EXPECT_EQ(line[0], rows) << "row " << rows;
        ++rows;
    }
    EXPECT_LT(rows, 40u);  // the sixth strip is rows 40 to 47
    EXPECT_NE(source.error().find("strip_past_the_end.tif is a broken TIFF image at row"), std::string::npos)
        << source.error();
}

// A TIFF's resolution is a fraction, which libtiff gives as a float:
// whole dots per inch, held to the largest a page format holds; one that
// rounds to nothing is none.
TEST(Tiff, ResolutionsAsWholeDotsPerInch) {
    const std::string folder = TestFolder("stages-tiff-dpi");
    WriteTiff(folder + "/72.tif", {TiffImage{2, 2, 1, 8, PHOTOMETRIC_MINISBLACK, false, false,
                                             [](uint32_t) { return std::vector<unsigned char>{0, 255}; }}},
              72);
    const std::string written = ReadFile(folder + "/72.tif");
    const auto fraction = [](uint32_t numerator, uint32_t denominator) {
        const uint32_t both[2] = {numerator, denominator};
        return std::string(reinterpret_cast<const char*>(both), 8);
    };
    const struct {
        const char* name;
        uint32_t numerator, denominator;
        uint32_t expected;
    } cases[] = {
        {"rounded", 2992, 20, 150},
        // 4294967295 is 4294967296 as a float: past what a uint32_t holds.
        {"largest", 4294967295u, 1, 4294967295u},
        {"less_than_half", 1, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resolutions are the fraction 72 / 1.
        std::string bytes = written;
        for (int k = 0; k < 2; ++k) {
            const std::size_t at = bytes.find(fraction(72, 1));
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, 8, fraction(c.numerator, c.denominator));
        }
        const std::string path = folder + "/" + c.name + ".tif";
        WriteFile(path, bytes);
        printpath::TiffSource source(path);
        PageFormat format;
        ASSERT_EQ(source.NextPage(format), printpath::SourceStatus::kPage) << source.error();
        EXPECT_EQ(format.xdpi, c.expected);
        EXPECT_EQ(format.ydpi, c.expected);
    }
}

// A 2 x 2 image of four greys laid on a 10 x 6 page.
TEST(PlacedImage, FitsOrKeepsItsSizeCentredOnWhite) {
    const std::string folder = TestFolder("stages-placed");
    WritePng(folder + "/four.png", PNG_COLOR_TYPE_GRAY, 8, 2, 2, {{0, 100}, {100, 0}}, false, 50);
    auto page = [&](bool fit) {
        printpath::PlacedImageSource placed(std::make_unique<printpath::PngSource>(folder + "/four.png"),
                                            printpath::Placement{10, 6, 100, fit});
        PageFormat format;
        EXPECT_EQ(placed.NextPage(format), printpath::SourceStatus::kPage) << placed.error();
        EXPECT_EQ(format.width, 10u);
        EXPECT_EQ(format.height, 6u);
        std::vector<std::vector<unsigned char>> lines(6, std::vector<unsigned char>(10));
        for (auto& line : lines) EXPECT_TRUE(placed.ReadLine(line.data())) << placed.error();
        EXPECT_EQ(placed.NextPage(format), printpath::SourceStatus::kEnd);
        return lines;
    };
    // Fit: 6 x 6 pixels in columns 2 to 7, white on either side; the
    // corners keep the image's corner values.
    const auto fit = page(true);
    for (const auto& line : fit) {
        EXPECT_EQ(line[0], 255);
        EXPECT_EQ(line[1], 255);
        EXPECT_EQ(line[8], 255);
        EXPECT_EQ(line[9], 255);
    }
    EXPECT_EQ(fit[0][2], 0);
    EXPECT_EQ(fit[0][7], 100);
    EXPECT_EQ(fit[5][2], 100);
    EXPECT_EQ(fit[5][7], 0);
    // Actual size: 50 dpi on a 100 dpi page is 4 x 4 pixels, in columns 3
    // to 6 and lines 1 to 4.
    const auto actual = page(false);
    EXPECT_EQ(actual[0], std::vector<unsigned char>(10, 255));
    EXPECT_EQ(actual[5], std::vector<unsigned char>(10, 255));
    EXPECT_EQ(actual[1][2], 255);
    EXPECT_EQ(actual[1][3], 0);
    EXPECT_EQ(actual[1][6], 100);
    EXPECT_EQ(actual[1][7], 255);
    EXPECT_EQ(actual[4][3], 100);
}

// A landscape image on portrait paper is turned a quarter counter-clockwise
// (its right edge on top), unless told not to; a portrait image on
// landscape paper likewise; one that matches the paper is laid as it is.
TEST(PlacedImage, TurnsToThePapersOrientation) {
    const std::string folder = TestFolder("stages-turned");
    // 3 x 2 pixels, a grey each: 10 20 30 / 40 50 60.
    WritePng(folder + "/wide.png", PNG_COLOR_TYPE_GRAY, 8, 3, 2, {{10, 20, 30}, {40, 50, 60}}, false, 100);
    auto page = [&](uint32_t width, uint32_t height, bool turn) {
        printpath::PlacedImageSource placed(std::make_unique<printpath::PngSource>(folder + "/wide.png"),
                                            printpath::Placement{width, height, 100, false, turn});
        PageFormat format;
        EXPECT_EQ(placed.NextPage(format), printpath::SourceStatus::kPage) << placed.error();
        std::vector<std::vector<unsigned char>> lines(height, std::vector<unsigned char>(width));
        for (auto& line : lines) EXPECT_TRUE(placed.ReadLine(line.data())) << placed.error();
        return lines;
    };
    // On 2 x 3 portrait paper at the image's own size: turned, it fills it.
    const std::vector<std::vector<unsigned char>> turned = {{30, 60}, {20, 50}, {10, 40}};
    EXPECT_EQ(page(2, 3, true), turned);
    // Told not to: laid as it is, cut at the paper's right edge.
    const std::vector<std::vector<unsigned char>> cut = {{10, 20}, {40, 50}, {255, 255}};
    EXPECT_EQ(page(2, 3, false), cut);
    // On landscape paper it matches and is laid as it is.
    const std::vector<std::vector<unsigned char>> flat = {{10, 20, 30}, {40, 50, 60}};
    EXPECT_EQ(page(3, 2, true), flat);
}

// Quarters asked for turn the image so, counter-clockwise, whatever its
// shape and the paper's; pixel for pixel at its own size.
TEST(PlacedImage, TurnsByTheQuartersAskedFor) {
    const std::string folder = TestFolder("stages-quarters");
    WritePng(folder + "/wide.png", PNG_COLOR_TYPE_GRAY, 8, 3, 2, {{10, 20, 30}, {40, 50, 60}}, false, 100);
    const struct {
        int quarters;
        uint32_t width, height;  // the paper: the turned image's size
        std::vector<std::vector<unsigned char>> lines;
    } cases[] = {
        {0, 3, 2, {{10, 20, 30}, {40, 50, 60}}},
        {1, 2, 3, {{30, 60}, {20, 50}, {10, 40}}},
        {2, 3, 2, {{60, 50, 40}, {30, 20, 10}}},
        {3, 2, 3, {{40, 10}, {50, 20}, {60, 30}}},
        // On portrait paper, kept as it is when told so (cut at its edge).
        {0, 2, 3, {{10, 20}, {40, 50}, {255, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quarters);
        printpath::Placement placement{c.width, c.height, 100, false, true};
        placement.quarterTurns = c.quarters;
        printpath::PlacedImageSource placed(std::make_unique<printpath::PngSource>(folder + "/wide.png"), placement);
        PageFormat format;
        ASSERT_EQ(placed.NextPage(format), printpath::SourceStatus::kPage) << placed.error();
        std::vector<std::vector<unsigned char>> lines(c.height, std::vector<unsigned char>(c.width));
        for (auto& line : lines) EXPECT_TRUE(placed.ReadLine(line.data())) << placed.error();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(placed.NextPage(format), printpath::SourceStatus::kEnd);
    }
}

// A 2 x 2 image at 50 dpi (4 x 4 pixels at 100 dpi) on pages at 100 dpi:
// fill covers the page, cropped; keepSmaller fits only what is larger.
TEST(PlacedImage, FillsOrKeepsItsSizeWhenSmaller) {
    const std::string folder = TestFolder("stages-fill");
    WritePng(folder + "/four.png", PNG_COLOR_TYPE_GRAY, 8, 2, 2, {{0, 100}, {100, 0}}, false, 50);
    // The span of the image's pixels (not white) on each line and across.
    auto extent = [&](uint32_t width, uint32_t height, bool fill, bool keepSmaller) {
        printpath::Placement placement{width, height, 100, true, false};
        placement.fill = fill;
        placement.keepSmaller = keepSmaller;
        printpath::PlacedImageSource placed(std::make_unique<printpath::PngSource>(folder + "/four.png"), placement);
        PageFormat format;
        EXPECT_EQ(placed.NextPage(format), printpath::SourceStatus::kPage) << placed.error();
        uint32_t columns = 0, lines = 0;
        std::vector<unsigned char> line(width);
        for (uint32_t y = 0; y < height; ++y) {
            EXPECT_TRUE(placed.ReadLine(line.data())) << placed.error();
            const auto inked =
                static_cast<uint32_t>(std::count_if(line.begin(), line.end(), [](unsigned char v) { return v != 255; }));
            columns = std::max(columns, inked);
            lines += inked != 0;
        }
        return std::pair<uint32_t, uint32_t>(columns, lines);
    };
    using Extent = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(extent(10, 6, false, false), Extent(6, 6));  // fit: 6 x 6
    EXPECT_EQ(extent(10, 6, true, false), Extent(10, 6));  // fill: 10 x 10, cropped to the page
    EXPECT_EQ(extent(10, 6, false, true), Extent(4, 4));   // smaller than the page: its own 4 x 4
    EXPECT_EQ(extent(3, 6, false, true), Extent(3, 3));    // larger: fitted to 3 x 3
}

TEST(InputKind, ToldByTheFirstBytes) {
    const std::string folder = TestFolder("stages-kinds");
    const std::pair<std::string, printpath::InputKind> cases[] = {
        {std::string("\x89PNG\r\n\x1a\n....", 12), printpath::InputKind::kPng},
        {"%PDF-1.7\n", printpath::InputKind::kPdf},
        {"%!PS-Adobe-3.0\n", printpath::InputKind::kPostScript},
        {"3SaR....", printpath::InputKind::kRaster},
        {"RaS2PwgRaster", printpath::InputKind::kRaster},
        {"GIF89a", printpath::InputKind::kUnknown},
        {"", printpath::InputKind::kUnknown},
    };
    int n = 0;
    for (const auto& [bytes, kind] : cases) {
        const std::string path = folder + "/" + std::to_string(n++);
        WriteFile(path, bytes);
        printpath::InputKind found = printpath::InputKind::kPng;
        std::string error;
        ASSERT_TRUE(printpath::DetectInputKind(path, found, error)) << error;
        EXPECT_EQ(found, kind) << path;
    }
    printpath::InputKind found;
    std::string error;
    EXPECT_FALSE(printpath::DetectInputKind(folder, found, error));
    EXPECT_EQ(error, "cannot read " + folder + ": Is a directory");
}

// ---------------------------------------------------------------- sinks

TEST(FileSink, NothingUnderTheNameUntilCommit) {
    const std::string folder = TestFolder("stages-sink");
    const std::string path = folder + "/job.prn";
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(folder)) names.push_back(file.path().filename().string());
        return names;
    };
    {
        printpath::FileSink sink(path);
        ASSERT_TRUE(sink.Open()) << sink.error();
        const unsigned char bytes[] = {1, 2, 3};
        ASSERT_TRUE(sink.Write(bytes, 3));
        ASSERT_EQ(entries().size(), 1u);
        EXPECT_EQ(entries()[0].rfind(".job.prn.", 0), 0u) << entries()[0];
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(sink.Commit()) << sink.error();
    }
    EXPECT_EQ(ReadFile(path), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(entries(), std::vector<std::string>{"job.prn"});
    {
        // A job that fails leaves the old file as it was and nothing else.
        printpath::FileSink sink(path);
        ASSERT_TRUE(sink.Open());
        const unsigned char bytes[] = {9};
        ASSERT_TRUE(sink.Write(bytes, 1));
    }
    EXPECT_EQ(ReadFile(path), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(entries(), std::vector<std::string>{"job.prn"});

    printpath::FileSink device("/dev/null");
    ASSERT_TRUE(device.Open()) << device.error();
    EXPECT_TRUE(device.Commit());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    printpath::FileSink folderSink(folder);
    EXPECT_FALSE(folderSink.Open());
    EXPECT_EQ(folderSink.error(), "cannot write " + folder + ": Is a directory");
    printpath::FileSink missing(folder + "/no/such/folder/job.prn");
    EXPECT_FALSE(missing.Open());
    EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
}

TEST(StreamCounter, CountsBandsAndSkipsAsChunksPass) {
    printpath::StreamCounts counts;
    const unsigned char band[] = {0x1B, 0x28, 0x46, 0x02, 0x00, 0x80, 0x80};
    const unsigned char skip[] = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x01, 0x02};
    const unsigned char planeSet[] = {0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B};
    printpath::CountChunk(band, sizeof band, counts);
    printpath::CountChunk(skip, sizeof skip, counts);
    printpath::CountChunk(planeSet, sizeof planeSet, counts);
    printpath::CountChunk(band, sizeof band, counts);
    EXPECT_EQ(counts.bytes, 2 * sizeof band + sizeof skip + sizeof planeSet);
    EXPECT_EQ(counts.chunks, 4);
    EXPECT_EQ(counts.bandCommands, 2);
    EXPECT_EQ(counts.bandsSkipped, 258);
}

// ------------------------------------------------------------------- job

// A host that owns the loop and pushes lines one at a time (a printer
// application's raster callbacks), doing one thing wrong: the first failure
// is latched, every later step refuses, the result names the failure, and
// the stream holds whole commands only.
struct HostCase {
    const char* name;
    uint32_t width, height;  // of the one page
    uint32_t linesPushed;    // sRGB lines of mid grey
    bool endPage;
    bool stopAfterFirstLine;
    const char* error;       // a part of the result's error; "" for a stopped job
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

class HostPushesLines : public testing::TestWithParam<HostCase> {};

TEST_P(HostPushesLines, FirstFailureIsLatchedAndReported) {
    const HostCase& c = GetParam();
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('K');
    printpath::PrintRequest request;
    request.choice = entry.choice;
    printpath::MemorySink sink;
    volatile std::sig_atomic_t stop = 0;
    printpath::PrintJob job;
    job.stop = &stop;
    ASSERT_TRUE(printpath::StartJob(job, request, entry, sink));
    const PageFormat format = printpath::ChunkyFormat(ColourSpace::kSRGB, 8, c.width, c.height, 360, 360);
    const bool started = printpath::StartPage(job, format);
    std::vector<unsigned char> line(format.bytesPerLine, 128);
    bool refused = !started;
    for (uint32_t y = 0; y < c.linesPushed; ++y) {
        const bool written = printpath::WriteLine(job, line.data());
        EXPECT_TRUE(written || refused || y >= c.height || c.stopAfterFirstLine) << "line " << y;
        refused = refused || !written;
        if (c.stopAfterFirstLine) stop = SIGTERM;
    }
    if (c.endPage) {
        EXPECT_FALSE(printpath::EndPage(job));
        EXPECT_FALSE(printpath::WriteLine(job, line.data())) << "a step after the failure";
    }
    const printpath::PrintResult& result = printpath::EndJob(job);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.stopped, c.stopAfterFirstLine);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_EQ(result.pages, 0);
    decoder::StreamDecoder decoder;
    decoder.Feed(sink.bytes.data(), sink.bytes.size());
    decoder.Finish();
    EXPECT_TRUE(decoder.ok() || decoder.incomplete()) << decoder.error();
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, HostPushesLines,
    testing::Values(HostCase{"page_wider_than_the_entry_takes", 9000, 4, 4, true, false,
                             "page 1 is 9000 pixels wide at 360 dpi; entry K takes lines of at most 7740 pixels"},
                    HostCase{"page_without_pixels", 0, 4, 1, true, false, "page 1 has no pixels"},
                    HostCase{"page_ended_before_its_last_line", 64, 40, 20, true, false,
                             "page 1 ended after 20 of its 40 lines"},
                    HostCase{"line_below_the_page", 64, 40, 41, true, false, "page 1 has only 40 lines"},
                    HostCase{"job_ended_inside_a_page", 64, 40, 40, false, false, "page 1 has not ended"},
                    HostCase{"stopped_inside_a_page", 64, 40, 40, true, true, ""}),
    [](const testing::TestParamInfo<HostCase>& param) { return std::string(param.param.name); });

TEST(HostPushesLines, AJobWithoutPagesFails) {
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('D');
    printpath::PrintRequest request;
    request.choice = entry.choice;
    printpath::MemorySink sink;
    printpath::PrintJob job;
    ASSERT_TRUE(printpath::StartJob(job, request, entry, sink));
    EXPECT_EQ(printpath::EndJob(job).error, "the job has no page");
    EXPECT_TRUE(sink.bytes.empty());
}

// Lines pushed one at a time give the stream of the same pages read from a
// raster source by the programs' loop.
TEST(HostPushesLines, SameStreamAsTheSourceLoop) {
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('B');
    printpath::PrintRequest request;
    request.choice = entry.choice;
    const PageFormat format = printpath::ChunkyFormat(ColourSpace::kSRGB, 8, 97, 53, 100, 100);
    std::vector<std::vector<unsigned char>> lines(format.height, std::vector<unsigned char>(format.bytesPerLine));
    std::mt19937 random(11);
    for (auto& line : lines) {
        for (unsigned char& byte : line) byte = static_cast<unsigned char>(random() % 7 == 0 ? random() : 255);
    }
    printpath::MemorySink pushed;
    {
        printpath::PrintJob job;
        ASSERT_TRUE(printpath::StartJob(job, request, entry, pushed));
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(printpath::StartPage(job, format));
            for (const auto& line : lines) ASSERT_TRUE(printpath::WriteLine(job, line.data()));
            ASSERT_TRUE(printpath::EndPage(job));
        }
        ASSERT_TRUE(printpath::EndJob(job).ok);
    }
    // The same two pages as a raster file, through the loop over a source.
    const std::string folder = TestFolder("stages-host");
    const int fd = open((folder + "/pages.ras").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    for (int page = 0; page < 2; ++page) {
        cups_page_header2_t header;
        std::memset(&header, 0, sizeof header);
        header.HWResolution[0] = header.HWResolution[1] = 100;
        header.cupsWidth = format.width;
        header.cupsHeight = format.height;
        header.cupsColorSpace = CUPS_CSPACE_SRGB;
        header.cupsBitsPerColor = 8;
        header.cupsBitsPerPixel = 24;
        header.cupsBytesPerLine = format.bytesPerLine;
        header.cupsNumColors = 3;
        ASSERT_EQ(cupsRasterWriteHeader2(raster, &header), 1);
        for (auto& line : lines) cupsRasterWritePixels(raster, line.data(), format.bytesPerLine);
    }
    cupsRasterClose(raster);
    lseek(fd, 0, SEEK_SET);
    printpath::MemorySink looped;
    {
        printpath::CupsRasterSource source(fd, "pages");
        printpath::PrintJob job;
        ASSERT_TRUE(printpath::StartJob(job, request, entry, looped));
        ASSERT_TRUE(printpath::PrintSourcePages(job, source));
        ASSERT_TRUE(printpath::EndJob(job).ok);
    }
    close(fd);
    EXPECT_FALSE(pushed.bytes.empty());
    EXPECT_TRUE(pushed.bytes == looped.bytes);
}

// ------------------------------------------------------- built-in page

// The built-in page reaches every plane: a ramp for the black plane of
// every entry that has one (K, or k without a K), a ramp for H and for the
// light black beside a K; and its text rows are whole, none cut by the
// block after it (each row of text is 7 cells of ink high).
TEST(BuiltInPage, EveryBlackHasItsRampAndNoTextRowIsCut) {
    const printpath::PageGeometry page{1530, 1980, 180};
    const int margin = page.dpi / 2;
    const int inner = page.height - 2 * margin;
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        SCOPED_TRACE(entry.letter);
        const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);
        std::vector<std::vector<std::vector<unsigned char>>> tones(
            planes, std::vector<std::vector<unsigned char>>(static_cast<std::size_t>(page.height),
                                                            std::vector<unsigned char>(static_cast<std::size_t>(page.width))));
        for (int y = 0; y < page.height; ++y) {
            std::vector<unsigned char*> line;
            for (auto& plane : tones) line.push_back(plane[static_cast<std::size_t>(y)].data());
            printpath::BuiltInTones(entry, page, y, line.data());
        }
        // The ramps: the middle line of each of the six stripes, at three
        // quarters of the way across.
        const auto rampInk = [&](int stripe, std::size_t plane) {
            const int y = margin + static_cast<int>((stripe + 0.5) / 6 * 0.25 * inner);
            return tones[plane][static_cast<std::size_t>(y)][static_cast<std::size_t>(margin + (page.width - 2 * margin) * 3 / 4)];
        };
        const bool hasK = kit::HasPlane(entry, 'K');
        for (std::size_t i = 0; i < planes; ++i) {
            const char letter = entry.inputs[i].letter;
            const int stripe = letter == 'C' ? 0 : letter == 'M' ? 1 : letter == 'Y' ? 2
                               : letter == 'K' || (letter == 'k' && !hasK) ? 3 : 4;
            EXPECT_GT(rampInk(stripe, i), 150) << "the ramp of " << letter;
        }
        // The text rows of the black plane.
        std::size_t black = 0;
        while (entry.inputs[black].letter != (hasK ? 'K' : 'k')) ++black;
        const int first = margin + static_cast<int>(0.58 * inner);
        const int last = margin + static_cast<int>(0.85 * inner);
        const std::set<int> heights = {7 * (page.dpi / 72), 7 * (page.dpi / 36)};
        int run = 0;
        for (int y = first; y <= last; ++y) {
            const auto& row = tones[black][static_cast<std::size_t>(y)];
            const bool inked = y < last && std::any_of(row.begin(), row.end(), [](unsigned char t) { return t != 0; });
            if (inked) {
                ++run;
            } else if (run > 0) {
                EXPECT_EQ(heights.count(run), 1u) << "a row of text " << run << " lines high, ending at line " << y;
                run = 0;
            }
        }
    }
}

// ---------------------------------------------------------------- words

TEST(PaperSizes, NamesAndWrittenSizes) {
    const struct {
        const char* text;
        double width, height;  // points
    } good[] = {
        {"A4", 595.28, 841.89}, {"a4", 595.28, 841.89}, {"Letter", 612, 792}, {"tabloid", 792, 1224},
        {"4x6", 288, 432},      {"8.5x11", 612, 792},   {"8.5x11in", 612, 792}, {"210x297mm", 595.28, 841.89},
        {"100X150MM", 283.46, 425.2},
    };
    for (const auto& c : good) {
        double width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(printpath::ParsePaperSize(c.text, width, height, error)) << c.text << ": " << error;
        EXPECT_NEAR(width, c.width, 0.01) << c.text;
        EXPECT_NEAR(height, c.height, 0.01) << c.text;
    }
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"8.5x0", "the height '0' of '8.5x0' is not a length above 0"},
        {"x11", "the width '' of 'x11' is not a length above 0"},
        {"8.5x11cm", "the unit 'cm' of '8.5x11cm' is not one it takes"},
        {"8.5x11 in", "the height '11 ' of '8.5x11 in' is not a length above 0"},
        {"1.2.3x4", "the width '1.2.3' of '1.2.3x4' is not a length above 0"},
        {"300x10in", "the width 300 in of '300x10in' is more than 200 inches"},
        {"A7", "'A7' is neither a paper name"},
    };
    for (const auto& c : bad) {
        double width = 0, height = 0;
        std::string error;
        EXPECT_FALSE(printpath::ParsePaperSize(c.text, width, height, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(WholeNumbers, StrictlyDecimalAndInRange) {
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"12", true, 12},       {"-5", true, -5},     {"0", true, 0},        {"012", true, 12},
        {"12x", false, 0},      {"", false, 0},       {"+5", false, 0},      {" 5", false, 0},
        {"0x10", false, 0},     {"1e3", false, 0},    {"32768", false, 0},   {"-32769", false, 0},
        {"99999999999999999999", false, 0},           {"-", false, 0},
    };
    for (const auto& c : cases) {
        int64_t value = -999;
        EXPECT_EQ(cli::ParseWholeNumber(c.text, INT16_MIN, INT16_MAX, value), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace inkband::test
