// Proves that line capture fills every plane's descriptor and position from
// the caller's line, packs 3-level planes five pixels to a byte in place
// exactly as the base-3 rule says, treats planes without pixels to code as
// blank without touching their bytes, and leaves all other planes unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "core/band_block.h"
#include "encode/kernel_table.h"
#include "encode/line_capture.h"
#include "encode/line_record.h"
#include "support/encode_fixtures.h"

namespace inkband {
namespace {

using Bytes = std::vector<unsigned char>;
using fixtures::PackPixels;
using fixtures::GuardedBytes;
using fixtures::ToHex;

// A context with `planes` input planes at the given shifts and packing marks.
std::unique_ptr<OutputContext> Context(const std::vector<int16_t>& shifts, const std::vector<int16_t>& ternary,
                                       int16_t linesPerBand = 8) {
    auto context = fixtures::MakeContext();
    context->inputPlaneCount = static_cast<int16_t>(shifts.size());
    context->planeCount = context->inputPlaneCount;
    context->linesPerBand = linesPerBand;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        context->planes[i].shift = shifts[i];
        context->planes[i].ternaryPacked = ternary[i];
        context->planes[i].current = kInitialLinePosition;
    }
    return context;
}

CallerPlane Plane(unsigned char* data, int16_t pixelCount, int16_t leadingBlank, int16_t trailingBlank) {
    return CallerPlane{data, pixelCount, leadingBlank, trailingBlank};
}

// The caller's bytes for `pixels` 2-bit pixels, cut after the byte that
// holds the last declared pixel (all a caller must provide).
GuardedBytes CallerBytes(const std::vector<int>& pixels, int trailingBlank) {
    Bytes bytes = PackPixels(pixels, 2);
    const int lastPixel = static_cast<int>(pixels.size()) - trailingBlank - 1;
    bytes.resize(static_cast<std::size_t>(lastPixel / 4 + 1));
    return GuardedBytes(bytes);
}

TEST(TernaryPackTable, MapsEveryFivePixelGroupOntoItsOwnBase3Value) {
    std::set<int> values;
    for (unsigned window = 0; window < 1024; ++window) {
        bool hasThree = false;
        for (int pixel = 0; pixel < 5; ++pixel) hasThree = hasThree || ((window >> (2 * pixel)) & 3u) == 3;
        if (hasThree) {
            EXPECT_EQ(kTernaryPackTable[window], 0) << "window " << window;
        } else {
            values.insert(kTernaryPackTable[window]);
        }
    }
    EXPECT_EQ(values.size(), 243u);  // distinct: 0..242, one per group
    EXPECT_EQ(*values.rbegin(), 242);
    EXPECT_EQ(kTernaryPackTable[0b1001001001], 196);  // 2 1 0 2 1: first pixel most significant
}

struct PackCase {
    const char* name;
    std::vector<int> pixels;
    int16_t leadingBlank, trailingBlank;
    Bytes packed;
    int32_t pixelCount, leadingBlankAfter;
    int16_t blankState;
    uint32_t firstByte, lastByte;
};

std::vector<int> SixtyPixels() {
    std::vector<int> pixels(60, 0);
    for (int i = 0; i < 44; ++i) pixels[static_cast<std::size_t>(i)] = 2;  // whole leading bytes: cleared
    pixels[47] = 1;
    pixels[48] = 2;
    pixels[49] = 2;
    return pixels;
}

TEST(CaptureLine, PacksTernaryPlanes) {
    const PackCase cases[] = {
        {"two groups", {2, 1, 0, 2, 1, 0, 0, 1}, 0, 0, {196, 9}, 8, 0, kLineHasData, 0, 1},
        {"a group holding a 3 packs to 0", {3, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 0, 0, {0, 121, 0}, 12, 4, kLineHasData, 1, 1},
        {"sixty pixels, three of them in the span", SixtyPixels(), 47, 10,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 0}, 44, 36, kLineHasData, 9, 9},
        {"span of zero pixels", {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 0,
         {0, 0, 0, 0}, 16, 16, kLineBlank, 0, 0},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = Context({2}, {1});
        GuardedBytes bytes = CallerBytes(c.pixels, c.trailingBlank);
        CallerLine line{};
        line.planes[0] = Plane(bytes.data(), static_cast<int16_t>(c.pixels.size()), c.leadingBlank, c.trailingBlank);
        CaptureLine(*context, line);

        const WorkingLine& working = context->lines[0];
        EXPECT_EQ(working.data, bytes.data());
        EXPECT_EQ(ToHex(Bytes(bytes.data(), bytes.data() + c.packed.size())), ToHex(c.packed));
        EXPECT_EQ(working.pixelCount, c.pixelCount);
        EXPECT_EQ(working.leadingBlank, c.leadingBlankAfter);
        EXPECT_EQ(working.trailingBlank, 0);
        const LinePosition& current = context->planes[0].current;
        EXPECT_EQ(current.blankState, c.blankState);
        EXPECT_EQ(current.firstByte, c.firstByte);
        EXPECT_EQ(current.lastByte, c.lastByte);
    }
}

// Random 3-level lines (with stray 3s) against the base-3 model: pixels of
// the whole leading bytes count as 0, so do pixels past the last declared
// byte; packed byte n holds pixels 5n..5n+4 or 0 when one of them is 3. The
// caller's buffer ends right after the last declared byte.
TEST(CaptureLine, TernaryPackingMatchesTheBase3Model) {
    constexpr uint32_t kSeed = 31337u;
    std::mt19937 random(kSeed);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    for (int trial = 0; trial < 5000; ++trial) {
        const KernelSet* kernels = rows[static_cast<std::size_t>(trial) % rows.size()];
        const int pixelCount = 1 + static_cast<int>(random() % 220);
        const int leadingBlank = static_cast<int>(random() % static_cast<unsigned>(pixelCount));
        const int trailingBlank = static_cast<int>(random() % static_cast<unsigned>(pixelCount - leadingBlank));
        std::vector<int> pixels(static_cast<std::size_t>(pixelCount));
        for (int& pixel : pixels) pixel = random() % 3 == 0 ? 0 : static_cast<int>(random() % (random() % 16 == 0 ? 4 : 3));
        GuardedBytes bytes = CallerBytes(pixels, trailingBlank);
        const int inputBytes = static_cast<int>(bytes.size());

        auto model = [&](int x) {
            if (x < (leadingBlank / 4) * 4 || x >= inputBytes * 4 || x >= pixelCount) return 0;
            return pixels[static_cast<std::size_t>(x)];
        };
        const int packedBytes = (4 * inputBytes + 4) / 5;
        Bytes expected(static_cast<std::size_t>(packedBytes));
        for (int n = 0; n < packedBytes; ++n) {
            int value = 0;
            bool hasThree = false;
            for (int k = 0; k < 5; ++k) {
                value = value * 3 + model(5 * n + k);
                hasThree = hasThree || model(5 * n + k) == 3;
            }
            expected[static_cast<std::size_t>(n)] = static_cast<unsigned char>(hasThree ? 0 : value);
        }
        int zeros = 0;
        while (zeros < packedBytes && expected[static_cast<std::size_t>(zeros)] == 0) ++zeros;
        int last = packedBytes - 1;
        while (last >= 0 && expected[static_cast<std::size_t>(last)] == 0) --last;

        auto context = Context({2}, {1});
        context->speed.kernels = kernels;
        CallerLine line{};
        line.planes[0] = Plane(bytes.data(), static_cast<int16_t>(pixelCount), static_cast<int16_t>(leadingBlank),
                               static_cast<int16_t>(trailingBlank));
        // Where the record can lie, decided from the counts before packing.
        const ByteRange range = CapturedByteRange(line.planes[0], 2, true);
        CaptureLine(*context, line);

        const WorkingLine& working = context->lines[0];
        const LinePosition& current = context->planes[0].current;
        auto where = [&] {
            return testing::Message() << "seed " << kSeed << " trial " << trial << ", " << kernels->name
                                      << " kernels";
        };
        ASSERT_EQ(Bytes(bytes.data(), bytes.data() + packedBytes), expected) << where();
        ASSERT_EQ(working.pixelCount, 4 * packedBytes) << where();
        ASSERT_EQ(working.leadingBlank, 4 * zeros) << where();
        ASSERT_EQ(working.trailingBlank, 0) << where();
        if (zeros == packedBytes) {
            ASSERT_EQ(current.blankState, kLineBlank) << where();
        } else {
            ASSERT_EQ(current.blankState, kLineHasData) << where();
            ASSERT_EQ(current.firstByte, static_cast<uint32_t>(zeros)) << where();
            ASSERT_EQ(current.lastByte, static_cast<uint32_t>(last)) << where();
            ASSERT_GE(static_cast<int32_t>(current.firstByte), range.low) << where();
            ASSERT_LT(static_cast<int32_t>(current.lastByte), range.end) << where();
        }
        ASSERT_LE(LineRecordBound(current), RangeRecordBound(range)) << where();
    }
}

// The packing of every kernel row (8-byte loads, 20-byte vectors) against
// the plain row's, a window at a time, for lines of every byte length 0..300 and up to
// 32,767 pixels, random 2-bit pixels (3s included), random declared blanks,
// in buffers that end, or start, at a guard page: the bytes and counts they
// leave are the same.
TEST(PackTernaryLine, EveryKernelLevelMatchesThePlainPacking) {
    constexpr uint32_t kSeed = 5151u;
    std::mt19937 random(kSeed);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    for (int trial = 0; trial < 60000; ++trial) {
        const KernelSet& row = *rows[1 + static_cast<std::size_t>(trial) % (rows.size() - 1)];
        const int byteCount = trial < 30100 ? trial / 100 : static_cast<int>(random() % (trial % 50 == 0 ? 8192 : 301));
        const int pixelCount = std::max(1, 4 * byteCount - static_cast<int>(random() % 4));
        const int leadingBlank = random() % 3 == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(pixelCount));
        const int trailingBlank =
            random() % 3 == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(pixelCount - leadingBlank));
        const int end = pixelCount - trailingBlank;
        Bytes bytes(static_cast<std::size_t>((end + 3) / 4));
        const unsigned threes = random() % 4;  // how often a 3 appears
        for (unsigned char& byte : bytes) {
            for (int k = 0; k < 4; ++k) {
                const unsigned pixel = threes > 0 && random() % (8 << threes) == 0 ? 3u : static_cast<unsigned>(random() % 3);
                byte = static_cast<unsigned char>((byte << 2) | pixel);
            }
        }
        const fixtures::Guard guard = trial % 2 == 0 ? fixtures::Guard::kAfter : fixtures::Guard::kBefore;
        GuardedBytes fastBytes(bytes, guard), plainBytes(bytes, guard);
        WorkingLine fast{fastBytes.data(), pixelCount, leadingBlank, trailingBlank};
        WorkingLine plain{plainBytes.data(), pixelCount, leadingBlank, trailingBlank};
        row.packTernaryLine(fast);
        kPlainKernels.packTernaryLine(plain);
        ASSERT_EQ(fastBytes.Bytes(), plainBytes.Bytes())
            << "seed " << kSeed << " trial " << trial << ", " << row.name << " kernels";
        ASSERT_EQ(fast.pixelCount, plain.pixelCount) << "trial " << trial;
        ASSERT_EQ(fast.leadingBlank, plain.leadingBlank) << "trial " << trial;
        ASSERT_EQ(fast.trailingBlank, plain.trailingBlank) << "trial " << trial;
    }
}

// The range a record can cover, from the counts alone: the declared span's
// bytes as they stand, or for a packed plane the packed bytes they become.
TEST(CaptureLine, ByteRangeFromTheCountsAlone) {
    unsigned char data[1] = {0};
    struct Case {
        const char* what;
        CallerPlane plane;
        int16_t shift;
        bool packed;
        ByteRange range;
    };
    const Case cases[] = {
        {"1-bit, whole line", {data, 64, 0, 0}, 3, false, {0, 8}},
        {"1-bit, blank ends", {data, 64, 17, 9}, 3, false, {2, 7}},
        {"4-bit, last pixel alone", {data, 9, 8, 0}, 1, false, {4, 5}},
        {"null data", {nullptr, 64, 0, 0}, 3, false, {0, 0}},
        {"leading blank is the whole line", {data, 64, 64, 0}, 3, false, {0, 0}},
        {"blanks meet", {data, 64, 30, 34}, 3, false, {0, 0}},
        {"packed, 8 pixels", {data, 8, 0, 0}, 2, true, {0, 2}},
        {"packed, 60 pixels, data at 47..49", {data, 60, 47, 10}, 2, true, {8, 11}},
        {"packed, 32767 pixels", {data, 32767, 0, 0}, 2, true, {0, 6554}},
    };
    for (const Case& c : cases) {
        const ByteRange range = CapturedByteRange(c.plane, c.shift, c.packed);
        EXPECT_EQ(range.low, c.range.low) << c.what;
        EXPECT_EQ(range.end, c.range.end) << c.what;
    }
}

// Planes without a pixel to code are blank, and not one of their bytes is
// read or written, whether they are packed or not.
TEST(CaptureLine, PlanesWithoutPixelsAreBlankAndUntouched) {
    GuardedBytes none(0);
    const Bytes stray = {0xFF, 0xFF};
    const struct {
        const char* name;
        bool nullData;
        bool noBytes;  // the data pointer has nothing behind it
        int16_t pixelCount, leadingBlank, trailingBlank;
    } cases[] = {
        {"null data", true, false, 8, 0, 0},
        {"leadingBlank equals pixelCount", false, false, 8, 8, 0},
        {"empty span at the start", false, true, 40, 0, 40},
        {"empty span of the widest line", false, true, 32767, 0, 32767},
        {"empty span inside the line", false, false, 8, 5, 3},
    };
    for (int16_t ternary : {int16_t{1}, int16_t{0}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (ternary ? ", packed plane" : ", plain plane"));
            GuardedBytes bytes(stray);
            unsigned char* data = c.nullData ? nullptr : c.noBytes ? none.data() : bytes.data();
            auto context = Context({2}, {ternary});
            context->planes[0].current.firstByte = 7;
            context->planes[0].current.lastByte = 7;
            context->planes[0].current.blankState = kLineHasData;
            CallerLine line{};
            line.planes[0] = Plane(data, c.pixelCount, c.leadingBlank, c.trailingBlank);
            CaptureLine(*context, line);

            const LinePosition& current = context->planes[0].current;
            EXPECT_EQ(current.blankState, kLineBlank);
            EXPECT_EQ(current.firstByte, 0u);
            EXPECT_EQ(current.lastByte, 0u);
            EXPECT_EQ(bytes.Bytes(), stray);
            const WorkingLine& working = context->lines[0];
            EXPECT_EQ(working.data, data);
            EXPECT_EQ(working.pixelCount, c.pixelCount);
            EXPECT_EQ(working.leadingBlank, c.leadingBlank);
            EXPECT_EQ(working.trailingBlank, c.trailingBlank);
        }
    }
}

TEST(CaptureLine, PlacesTheLineInItsBand) {
    const struct {
        int32_t lineNumber;
        int16_t linesPerBand;
        int32_t bandIndex;
        int16_t lineInBand;
    } cases[] = {{37, 16, 2, 5}, {8, 8, 1, 0}, {0, 8, 0, 0}, {15, 16, 0, 15}, {32767, 8, 4095, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.lineNumber << " of bands of " << c.linesPerBand);
        auto context = Context({3, 2}, {0, 1}, c.linesPerBand);
        GuardedBytes bytes(std::vector<unsigned char>{0x01});
        CallerLine line{};
        line.lineNumber = c.lineNumber;
        line.planes[0] = Plane(bytes.data(), 8, 0, 0);
        line.planes[1] = Plane(nullptr, 8, 0, 0);
        CaptureLine(*context, line);
        for (int i = 0; i < 2; ++i) {  // a plane with data and a blank one alike
            const LinePosition& current = context->planes[i].current;
            EXPECT_EQ(current.lineNumber, c.lineNumber);
            EXPECT_EQ(current.bandIndex, c.bandIndex);
            EXPECT_EQ(current.lineInBand, c.lineInBand);
        }
    }
}

// 1-bit, 4-bit and unpacked 2-bit planes are searched where they stand and
// never modified; only the plane marked for packing is rewritten.
TEST(CaptureLine, OnlyPackedPlanesAreRewritten) {
    auto context = Context({3, 1, 2, 2}, {0, 0, 0, 1});
    const Bytes oneBit = {0x00, 0x00, 0x80, 0x00};
    const Bytes fourBit = {0x00, 0xF0};
    const Bytes twoBit = {0x92, 0x41};
    GuardedBytes plane0(oneBit), plane1(fourBit), plane2(twoBit), plane3(twoBit);
    CallerLine line{};
    line.planes[0] = Plane(plane0.data(), 32, 0, 0);
    line.planes[1] = Plane(plane1.data(), 4, 1, 0);
    line.planes[2] = Plane(plane2.data(), 8, 0, 0);
    line.planes[3] = Plane(plane3.data(), 8, 0, 0);
    CaptureLine(*context, line);

    const struct {
        GuardedBytes* bytes;
        Bytes after;
        uint32_t firstByte, lastByte;
    } expected[] = {
        {&plane0, oneBit, 2, 2},
        {&plane1, fourBit, 1, 1},
        {&plane2, twoBit, 0, 1},
        {&plane3, {196, 9}, 0, 1},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "plane " << i);
        EXPECT_EQ(ToHex(expected[i].bytes->Bytes()), ToHex(expected[i].after));
        EXPECT_EQ(context->lines[i].data, expected[i].bytes->data());
        EXPECT_EQ(context->planes[i].current.blankState, kLineHasData);
        EXPECT_EQ(context->planes[i].current.firstByte, expected[i].firstByte);
        EXPECT_EQ(context->planes[i].current.lastByte, expected[i].lastByte);
    }
    EXPECT_EQ(context->lines[1].leadingBlank, 1);  // unpacked descriptors keep the caller's counts
}

// A 32,767-pixel packed line whose only set pixel is the last one.
TEST(CaptureLine, WidestTernaryLine) {
    std::vector<int> pixels(32767, 0);
    pixels[32766] = 1;
    GuardedBytes bytes = CallerBytes(pixels, 0);
    ASSERT_EQ(bytes.size(), 8192u);
    auto context = Context({2}, {1});
    CallerLine line{};
    line.planes[0] = Plane(bytes.data(), 32767, 0, 0);
    CaptureLine(*context, line);

    EXPECT_EQ(context->lines[0].pixelCount, 4 * 6554);  // ceil(4 * 8192 / 5) packed bytes
    EXPECT_EQ(context->lines[0].leadingBlank, 4 * 6553);
    EXPECT_EQ(context->planes[0].current.blankState, kLineHasData);
    EXPECT_EQ(context->planes[0].current.firstByte, 6553u);
    EXPECT_EQ(context->planes[0].current.lastByte, 6553u);
    EXPECT_EQ(bytes[6553], 27);  // pixel 32,766 is the second digit of its group
}

}  // namespace
}  // namespace inkband
