// The job kit's line-width limits against the module: at an entry's limit a
// whole band of the worst lines its limiting plane can be given goes
// through; one pixel wider, the same band's last line is refused, because
// the worst-case record no longer fits beside the others in the band
// buffer. The worst lines are built at the bytes the plane sends: a zero
// byte first, then literal groups of 126 bytes, each opened by a pair, which
// the run-length coder cannot shorten.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "kit/line_limits.h"
#include "kit/settings.h"
#include "support/job_runner.h"
#include "support/page_model.h"

namespace inkband::test {
using namespace kit;
namespace {

TEST(LineLimits, BytesPerBandLine) {
    // 5 + 16 x (3870 + 2 + 31) = 62,453 fits 62,464; 3871 bytes do not.
    EXPECT_EQ(MaxLineBytes(16), 3870);
    EXPECT_EQ(MaxLineBytes(8), 7743);
    EXPECT_EQ(WorstRecordBytes(0), 1);
    EXPECT_EQ(WorstRecordBytes(1), 3);
    EXPECT_EQ(WorstRecordBytes(127), 130);
    EXPECT_EQ(WorstRecordBytes(128), 132);
}

TEST(LineLimits, EveryEntry) {
    const std::map<char, int32_t> expected = {
        {'A', 32767}, {'B', 19350}, {'C', 7740}, {'D', 32767}, {'E', 19350}, {'F', 19350}, {'G', 19350},
        {'H', 7740},  {'I', 7740},  {'J', 7740}, {'K', 7740},  {'L', 7740},  {'M', 7740},  {'N', 7740},
    };
    for (const CatalogEntry& entry : ModeCatalog()) {
        EXPECT_EQ(EntryLineLimit(entry).pixels, expected.at(entry.letter)) << entry.letter;
    }
    EXPECT_EQ(DescribeLineLimit(*FindCatalogEntry('K')),
              "entry K takes lines of at most 7740 pixels: its 4-bit C plane holds 16 lines a band of up to 3870 "
              "bytes each in a band buffer of 62464 bytes");
    EXPECT_EQ(DescribeLineLimit(*FindCatalogEntry('A')), "entry A takes lines of at most 32767 pixels (the settings' line width)");
}

// How output plane `plane` of an entry turns an input plane's levels into
// the bytes it sends.
struct PlaneBytes {
    const CatalogEntry& entry;
    int plane;
    int input;
    int pixelsPerByte;
    int levels;

    PlaneBytes(const CatalogEntry& e, int p)
        : entry(e), plane(p), input(e.outputs[p].inputPlane), levels(e.inputs[e.outputs[p].inputPlane].levels) {
        const InputPlane& in = e.inputs[input];
        pixelsPerByte = in.packed ? 5 : 8 / e.outputs[p].bitsPerPixel;
    }

    // The value a pixel of `level` takes in a sent byte.
    unsigned Pixel(unsigned level) const { return entry.tenPlanes ? OutputCode(entry, plane, level) : level; }

    unsigned Byte(const std::vector<uint8_t>& pixels) const {
        unsigned value = 0;
        for (uint8_t level : pixels) {
            value = entry.inputs[input].packed ? value * 3 + level
                                               : value << entry.outputs[plane].bitsPerPixel | Pixel(level);
        }
        return value;
    }

    // Pixel levels for `count` bytes of the worst kind for the coder, for a
    // line of `width` pixels.
    std::vector<uint8_t> WorstLine(int32_t count, int32_t width) const {
        // Byte values whose first and last pixels are not zero, with the
        // levels that make them; a last byte cut short by the line's end
        // then differs from all of them.
        std::map<unsigned, std::vector<uint8_t>> alphabet;
        std::vector<uint8_t> pixels(static_cast<std::size_t>(pixelsPerByte), 0);
        std::mt19937 random(7);
        for (int tries = 0; tries < 4000 && alphabet.size() < 8; ++tries) {
            for (auto& level : pixels) level = static_cast<uint8_t>(random() % static_cast<unsigned>(levels));
            if (Pixel(pixels.front()) == 0 || Pixel(pixels.back()) == 0) continue;
            if (entry.inputs[input].packed && (pixels.front() == 0 || pixels.back() == 0)) continue;
            alphabet.emplace(Byte(pixels), pixels);
        }
        std::vector<std::vector<uint8_t>> values;
        for (const auto& [value, levelsOf] : alphabet) values.push_back(levelsOf);
        EXPECT_GE(values.size(), 3u);
        // A zero byte, 126 single bytes, then pairs each followed by 124
        // single bytes: every literal holds 126 bytes.
        std::vector<std::size_t> bytes = {SIZE_MAX};
        std::size_t next = 0;
        int inLiteral = 0;
        while (static_cast<int32_t>(bytes.size()) < count) {
            if (bytes.size() > 1 && inLiteral == 126 && static_cast<int32_t>(bytes.size()) + 2 <= count) {
                next = (next + 1) % values.size();
                bytes.push_back(next);
                bytes.push_back(next);
                inLiteral = 2;
                continue;
            }
            next = (next + 1) % values.size();
            bytes.push_back(next);
            ++inLiteral;
        }
        std::vector<uint8_t> line(static_cast<std::size_t>(width), 0);
        for (std::size_t b = 1; b < bytes.size(); ++b) {
            for (int k = 0; k < pixelsPerByte; ++k) {
                const std::size_t x = b * static_cast<std::size_t>(pixelsPerByte) + static_cast<std::size_t>(k);
                if (x < line.size()) line[x] = values[bytes[b]][static_cast<std::size_t>(k)];
            }
        }
        return line;
    }
};

// A band of `width`-pixel lines, each input plane's levels given by `fill`
// (an absent plane when it leaves them empty), through the module.
JobOutcome RunBand(const CatalogEntry& entry, int32_t width, const std::function<std::vector<uint8_t>(int plane)>& fill) {
    PixelPage page;
    for (int32_t y = 0; y < entry.linesPerBand; ++y) {
        PixelLine line;
        line.lineNumber = y;
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            PixelPlane pixels;
            pixels.levels = fill(i);
            pixels.present = !pixels.levels.empty();
            if (!pixels.present) pixels.levels.assign(static_cast<std::size_t>(width), 0);
            line.planes.push_back(std::move(pixels));
        }
        page.lines.push_back(std::move(line));
    }
    page.pageLines = entry.linesPerBand;
    return RunGuardedJob(MakeSettings(entry.choice, static_cast<int16_t>(width)), {ToCallerPage(DescribeMode(entry.letter), page)});
}

// A band whose limiting plane holds the worst bytes.
JobOutcome RunWorstBand(const CatalogEntry& entry, int limitingPlane, int32_t width) {
    const PlaneBytes plane(entry, limitingPlane);
    const std::vector<uint8_t> worst = plane.WorstLine(OutputPlaneLineBytes(entry, limitingPlane, width).data, width);
    return RunBand(entry, width, [&](int input) { return input == plane.input ? worst : std::vector<uint8_t>(); });
}

TEST(LineLimits, TheModuleTakesTheLimitAndRefusesOnePixelMore) {
    for (const CatalogEntry& entry : ModeCatalog()) {
        const LineLimit limit = EntryLineLimit(entry);
        if (limit.limitingPlane < 0) continue;  // only the settings' width limits it
        SCOPED_TRACE(testing::Message() << "entry " << entry.letter << ", limit " << limit.pixels);
        const JobOutcome at = RunWorstBand(entry, limit.limitingPlane, limit.pixels);
        EXPECT_EQ(at.status, 0) << at.failedCall;
        EXPECT_EQ(at.lines, entry.linesPerBand);
        const JobOutcome beyond = RunWorstBand(entry, limit.limitingPlane, limit.pixels + 1);
        EXPECT_EQ(beyond.status, OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(beyond.failedCall, "OutputProduceThree");
        EXPECT_EQ(beyond.lines, entry.linesPerBand - 1) << "the band's last line is the one refused";
    }
}

// Every plane dense with random levels, a whole band at the limit: taken.
TEST(LineLimits, DenseBandsAtTheLimitGoThrough) {
    std::mt19937 random(11);
    for (const CatalogEntry& entry : ModeCatalog()) {
        const int32_t width = EntryLineLimit(entry).pixels;
        SCOPED_TRACE(testing::Message() << "entry " << entry.letter << ", width " << width);
        const JobOutcome outcome = RunBand(entry, width, [&](int input) {
            std::vector<uint8_t> levels(static_cast<std::size_t>(width));
            for (auto& level : levels) level = static_cast<uint8_t>(random() % static_cast<unsigned>(entry.inputs[input].levels));
            return levels;
        });
        EXPECT_EQ(outcome.status, 0) << outcome.failedCall;
    }
}

}  // namespace
}  // namespace inkband::test
