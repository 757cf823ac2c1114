// Proves that the ten-plane split converts each input plane into its two
// output planes with the codes of the chosen table set, masks the span's edge
// pixels and clears the leading bytes in the caller's buffer, writes only the
// bytes the converted line occupies, treats planes without pixels to code as
// blank, and keeps the counts of the widest line (32,768 output pixels).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/band_block.h"
#include "decoder/run_length_decoder.h"
#include "encode/kernel_table.h"
#include "encode/line_record.h"
#include "encode/ten_plane_split.h"
#include "support/encode_fixtures.h"

namespace inkband {
namespace {

using Bytes = std::vector<unsigned char>;
using fixtures::PixelAt;
using fixtures::Guard;
using fixtures::GuardedBytes;
using fixtures::ToHex;

constexpr unsigned char kUntouched = 0x5A;
constexpr const int16_t* kTenPlaneOutShift = LayoutOf(kTenPlaneLayout).outShift;

// A ten-plane context whose line buffers are GuardedBytess of the size page
// setup gives them, filled with kUntouched.
struct TenPlanes {
    TenPlanes(int32_t lineWidth, int16_t splitVariant, const KernelSet& kernels = kPlainKernels)
        : context(fixtures::MakeContext()) {
        context->speed.kernels = &kernels;
        context->planeLayout = 6;
        context->planeCount = 10;
        context->inputPlaneCount = 5;
        context->splitVariant = splitVariant;
        context->linesPerBand = 8;
        for (int j = 0; j < 10; ++j) {
            PlaneState& plane = context->planes[j];
            plane.shift = 1;
            plane.outShift = kTenPlaneOutShift[j];
            plane.current = kInitialLinePosition;
            const int32_t bytes = ((8 >> plane.outShift) * lineWidth + 7) / 8 + 1;
            buffers.emplace_back(Bytes(static_cast<std::size_t>(bytes), kUntouched));
            context->lineBuffers[j] = buffers.back().data();
        }
    }

    void Split() {
        for (int j = 0; j < 10; ++j) context->lines[j].data = context->lineBuffers[j];  // as line production does
        SplitTenPlanes(*context, line);
    }

    std::unique_ptr<OutputContext> context;
    std::vector<GuardedBytes> buffers;
    CallerLine line{};
};

struct OutputExpectation {
    int plane;
    Bytes bytes;  // the converted line: N bytes
    int32_t pixelCount;
    int16_t blankState;
    uint32_t firstByte, lastByte;
};

struct SplitCase {
    const char* name;
    int16_t splitVariant;
    int inputPlane;
    Bytes bytes;
    int16_t pixelCount, leadingBlank, trailingBlank;
    Bytes bytesAfter;  // the caller's bytes after the split
    OutputExpectation outputs[2];
};

const SplitCase kSplitCases[] = {
    {"C plane, set A", 1, 0, {0x72, 0x09}, 4, 0, 0, {0x72, 0x09},
     {{0, {0x41, 0x09}, 4, kLineHasData, 0, 1}, {5, {0x91, 0x0B}, 4, kLineHasData, 0, 1}}},
    {"Y plane, level 9 not below the level count 8", 1, 2, {0x72, 0x09}, 4, 0, 0, {0x72, 0x09},
     {{2, {0xE0}, 4, kLineHasData, 0, 0}, {7, {0xC0}, 4, kLineHasData, 0, 0}}},
    {"Y plane, the last output byte holds two codes and counts", 1, 2, {0x12, 0x34, 0x56}, 8, 0, 2,
     {0x12, 0x34, 0x56},
     {{2, {0x6A, 0xF0}, 8, kLineHasData, 0, 1}, {7, {0x06, 0x60}, 8, kLineHasData, 0, 1}}},
    {"C plane, pixels outside the span cleared", 1, 0, {0x12, 0x34}, 4, 1, 1, {0x02, 0x30},
     {{0, {0x01, 0x30}, 4, kLineHasData, 0, 1}, {5, {0x01, 0x10}, 4, kLineHasData, 0, 1}}},
    {"C plane, leading bytes cleared", 1, 0, {0x77, 0x77, 0x77, 0x77}, 8, 6, 0, {0x00, 0x00, 0x00, 0x77},
     {{0, {0x00, 0x00, 0x00, 0x44}, 8, kLineHasData, 3, 3}, {5, {0x00, 0x00, 0x00, 0x99}, 8, kLineHasData, 3, 3}}},
    {"H plane, set B", 2, 4, {0x99}, 2, 0, 0, {0x99},
     {{4, {0x99}, 2, kLineHasData, 0, 0}, {9, {0x88}, 2, kLineHasData, 0, 0}}},
    {"C plane, set B, level 6 not below the level count 5", 2, 0, {0x66}, 2, 0, 0, {0x66},
     {{0, {0x00}, 2, kLineBlank, 0, 0}, {5, {0x00}, 2, kLineBlank, 0, 0}}},
    {"span of level-0 pixels: only the leading byte is cleared", 1, 0, {0x50, 0x00, 0x05}, 6, 2, 2,
     {0x00, 0x00, 0x05},
     {{0, {0x00, 0x00}, 4, kLineBlank, 0, 0}, {5, {0x00, 0x00}, 4, kLineBlank, 0, 0}}},
};

TEST(SplitTenPlanes, WorkedCases) {
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        TenPlanes split(16, c.splitVariant, *kernels);
        GuardedBytes bytes(c.bytes);
        split.line.planes[c.inputPlane] = CallerPlane{bytes.data(), c.pixelCount, c.leadingBlank, c.trailingBlank};
        split.Split();

        EXPECT_EQ(ToHex(bytes.Bytes()), ToHex(c.bytesAfter));
        for (int j = 0; j < 10; ++j) {
            const OutputExpectation* output = nullptr;
            for (const OutputExpectation& o : c.outputs) output = o.plane == j ? &o : output;
            SCOPED_TRACE(testing::Message() << "output plane " << j);
            const LinePosition& current = split.context->planes[j].current;
            const WorkingLine& working = split.context->lines[j];
            EXPECT_EQ(working.data, split.context->lineBuffers[j]);
            Bytes written = split.buffers[static_cast<std::size_t>(j)].Bytes();
            if (output == nullptr) {  // the planes of the blank inputs
                EXPECT_EQ(current.blankState, kLineBlank);
                EXPECT_EQ(written, Bytes(written.size(), kUntouched));
                continue;
            }
            EXPECT_EQ(ToHex(Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(output->bytes.size()))),
                      ToHex(output->bytes));
            EXPECT_EQ(Bytes(written.begin() + static_cast<std::ptrdiff_t>(output->bytes.size()), written.end()),
                      Bytes(written.size() - output->bytes.size(), kUntouched))
                << "only the converted bytes are written";
            EXPECT_EQ(working.pixelCount, output->pixelCount);
            EXPECT_EQ(working.leadingBlank, 0);
            EXPECT_EQ(working.trailingBlank, 0);
            EXPECT_EQ(current.blankState, output->blankState);
            EXPECT_EQ(current.firstByte, output->firstByte);
            EXPECT_EQ(current.lastByte, output->lastByte);
        }
    }
}

// Inputs without a pixel to code: both output planes blank, their buffers
// and the caller's bytes untouched, the caller's counts in the descriptors.
TEST(SplitTenPlanes, PlanesWithoutPixelsAreBlankAndUntouched) {
    GuardedBytes none(0);
    const Bytes stray = {0xFF, 0xFF};
    const struct {
        const char* name;
        bool nullData;
        bool noBytes;
        int16_t pixelCount, leadingBlank, trailingBlank;
    } cases[] = {
        {"null data", true, false, 4, 0, 0},
        {"leadingBlank equals pixelCount", false, false, 4, 4, 0},
        {"empty span at the start", false, true, 40, 0, 40},
        {"empty span of the widest line", false, true, 32767, 0, 32767},
        {"empty span inside the line", false, false, 4, 3, 1},
    };
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        TenPlanes split(32767, 1, *kernels);
        GuardedBytes bytes(stray);
        unsigned char* data = c.nullData ? nullptr : c.noBytes ? none.data() : bytes.data();
        split.line.lineNumber = 21;
        for (int i = 0; i < 5; ++i) split.line.planes[i] = CallerPlane{data, c.pixelCount, c.leadingBlank, c.trailingBlank};
        split.Split();

        EXPECT_EQ(bytes.Bytes(), stray);
        for (int j = 0; j < 10; ++j) {
            SCOPED_TRACE(testing::Message() << "output plane " << j);
            const LinePosition& current = split.context->planes[j].current;
            EXPECT_EQ(current.blankState, kLineBlank);
            EXPECT_EQ(current.firstByte, 0u);
            EXPECT_EQ(current.lastByte, 0u);
            EXPECT_EQ(current.bandIndex, 2);
            EXPECT_EQ(current.lineInBand, 5);
            const GuardedBytes& buffer = split.buffers[static_cast<std::size_t>(j)];
            EXPECT_EQ(buffer.Bytes(), Bytes(buffer.size(), kUntouched));
            const WorkingLine& working = split.context->lines[j];
            EXPECT_EQ(working.data, split.context->lineBuffers[j]);
            EXPECT_EQ(working.pixelCount, c.pixelCount);
            EXPECT_EQ(working.leadingBlank, c.leadingBlank);
            EXPECT_EQ(working.trailingBlank, c.trailingBlank);
        }
    }
}

// The table-driven conversion against the pixel-at-a-time one, for every
// output plane of both sets, every input byte value and lengths 0..40; the
// output buffer ends where the converted line ends.
TEST(ConvertPlaneLine, AgreesWithPixelConversion) {
    std::mt19937 random(99u);
    for (int16_t variant : {int16_t{1}, int16_t{2}}) {
        for (int plane = 0; plane < 10; ++plane) {
            const int16_t outShift = kTenPlaneOutShift[plane];
            std::vector<Bytes> inputs;
            Bytes every(256);
            for (int i = 0; i < 256; ++i) every[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
            inputs.push_back(every);
            for (std::size_t length = 0; length <= 40; ++length) {
                Bytes input(length);
                for (unsigned char& byte : input) byte = random() % 3 == 0 ? 0 : static_cast<unsigned char>(random());
                inputs.push_back(input);
            }
            for (const Bytes& input : inputs) {
                const int32_t length = static_cast<int32_t>(input.size());
                const auto outputBytes = static_cast<std::size_t>(ConvertedBytes(length, 1, outShift));
                ASSERT_EQ(outputBytes, outShift == 1 ? input.size() : (input.size() + 1) / 2);
                const GuardedBytes guardedInput(input);
                GuardedBytes fast(outputBytes);
                GuardedBytes byPixel(outputBytes);
                EXPECT_EQ(ConvertPlaneLine(fast.data(), guardedInput.data(), length, 1, outShift, variant, plane),
                          static_cast<int32_t>(outputBytes));
                EXPECT_EQ(ConvertPlaneLineByPixel(byPixel.data(), guardedInput.data(), length, 1, outShift, variant,
                                                  plane),
                          static_cast<int32_t>(outputBytes));
                ASSERT_EQ(ToHex(fast.Bytes()), ToHex(byPixel.Bytes()))
                    << "variant " << variant << " plane " << plane << " input " << ToHex(input);
            }
        }
    }
}

// Random lines in all five inputs against a model: edge pixels of the span
// cleared in the bytes of its first and last non-zero pixel, whole leading
// bytes cleared, then the pixel conversion of the bytes up to the last
// declared one. Caller buffers end right after that byte.
TEST(SplitTenPlanes, RandomLinesMatchTheModel) {
    constexpr uint32_t kSeed = 2718u;
    std::mt19937 random(kSeed);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    for (int trial = 0; trial < 1500; ++trial) {
        const int16_t variant = static_cast<int16_t>(1 + random() % 2);
        const KernelSet& kernels = *rows[static_cast<std::size_t>(trial) % rows.size()];
        TenPlanes split(300, variant, kernels);
        std::vector<GuardedBytes> inputs;
        std::vector<Bytes> masked;
        std::vector<int32_t> inputBytes;
        for (int i = 0; i < 5; ++i) {
            const int pixelCount = 1 + static_cast<int>(random() % 300);
            const int leadingBlank = static_cast<int>(random() % static_cast<unsigned>(pixelCount));
            const int trailingBlank = static_cast<int>(random() % static_cast<unsigned>(pixelCount - leadingBlank));
            const int32_t bytes = (pixelCount - trailingBlank - 1) / 2 + 1;
            Bytes line(static_cast<std::size_t>(bytes));
            for (unsigned char& byte : line) byte = random() % 2 == 0 ? 0 : static_cast<unsigned char>(random());
            inputs.emplace_back(line);
            split.line.planes[i] = CallerPlane{inputs.back().data(), static_cast<int16_t>(pixelCount),
                                               static_cast<int16_t>(leadingBlank), static_cast<int16_t>(trailingBlank)};

            int first = -1;
            int last = -1;
            for (int x = leadingBlank; x < pixelCount - trailingBlank; ++x) {
                if (PixelAt(line.data(), x, 4) == 0) continue;
                if (first < 0) first = x;
                last = x;
            }
            Bytes model = line;
            if (first >= 0) {
                if (first % 2 == 1) model[static_cast<std::size_t>(first / 2)] &= 0x0F;
                if (last % 2 == 0) model[static_cast<std::size_t>(last / 2)] &= 0xF0;
            }
            for (int b = 0; b < leadingBlank / 2; ++b) model[static_cast<std::size_t>(b)] = 0;
            masked.push_back(model);
            inputBytes.push_back(bytes);
        }
        // Where each output plane's record can lie, decided from the counts
        // before anything is masked or converted.
        ByteRange ranges[10];
        for (int j = 0; j < 10; ++j) ranges[j] = SplitByteRange(split.line.planes[j % 5], 1, kTenPlaneOutShift[j]);
        split.Split();

        auto where = [&] {
            return testing::Message() << "seed " << kSeed << " trial " << trial << ", " << kernels.name
                                      << " kernels";
        };
        for (int i = 0; i < 5; ++i) ASSERT_EQ(inputs[static_cast<std::size_t>(i)].Bytes(), masked[static_cast<std::size_t>(i)]) << where() << " input " << i;
        for (int j = 0; j < 10; ++j) {
            const Bytes& model = masked[static_cast<std::size_t>(j % 5)];
            const int16_t outShift = kTenPlaneOutShift[j];
            const int32_t outputBytes = ConvertedBytes(inputBytes[static_cast<std::size_t>(j % 5)], 1, outShift);
            Bytes expected(static_cast<std::size_t>(outputBytes));
            ConvertPlaneLineByPixel(expected.data(), model.data(), inputBytes[static_cast<std::size_t>(j % 5)], 1,
                                    outShift, variant, j);
            const unsigned char* written = split.context->lineBuffers[j];
            ASSERT_EQ(Bytes(written, written + outputBytes), expected) << where() << " output plane " << j;
            ASSERT_EQ(split.context->lines[j].pixelCount, outputBytes << outShift) << where();

            int first = 0;
            while (first < outputBytes && expected[static_cast<std::size_t>(first)] == 0) ++first;
            int last = outputBytes - 1;
            while (last >= 0 && expected[static_cast<std::size_t>(last)] == 0) --last;
            const LinePosition& current = split.context->planes[j].current;
            if (first == outputBytes) {
                ASSERT_EQ(current.blankState, kLineBlank) << where() << " output plane " << j;
            } else {
                ASSERT_EQ(current.blankState, kLineHasData) << where() << " output plane " << j;
                ASSERT_EQ(current.firstByte, static_cast<uint32_t>(first)) << where() << " output plane " << j;
                ASSERT_EQ(current.lastByte, static_cast<uint32_t>(last)) << where() << " output plane " << j;
                ASSERT_GE(static_cast<int32_t>(current.firstByte), ranges[j].low) << where() << " output plane " << j;
                ASSERT_LT(static_cast<int32_t>(current.lastByte), ranges[j].end) << where() << " output plane " << j;
            }
            ASSERT_LE(LineRecordBound(current), RangeRecordBound(ranges[j])) << where() << " output plane " << j;
        }
    }
}

// A 32,767-pixel line converts to 32,768 output pixels (16,384 bytes at 4
// bits, 8,192 at 2 bits): no count wraps, no line turns blank or short, and
// the record coded from it decodes back to the whole converted line.
TEST(SplitTenPlanes, WidestLine) {
    for (const KernelSet* kernels : fixtures::KernelRows()) {
    SCOPED_TRACE(kernels->name);
    TenPlanes split(32767, 1, *kernels);
    Bytes level8(16384, 0x88);  // C: every pixel at level 8, pixel 32,767 absent
    level8.back() = 0x80;
    Bytes level7(16384, 0x77);  // Y
    level7.back() = 0x70;
    Bytes lastOnly(16384, 0x00);  // M: only pixel 32,766, at level 1
    lastOnly.back() = 0x10;
    GuardedBytes c(level8), m(lastOnly), y(level7);
    split.line.planes[0] = CallerPlane{c.data(), 32767, 0, 0};
    split.line.planes[1] = CallerPlane{m.data(), 32767, 0, 0};
    split.line.planes[2] = CallerPlane{y.data(), 32767, 0, 0};
    split.Split();

    const struct {
        int plane;
        int16_t blankState;
        uint32_t firstByte, lastByte;
        unsigned char lastValue;
    } expected[] = {
        {0, kLineHasData, 0, 16383, 0x90},     // level 8 is code 9
        {5, kLineHasData, 0, 16383, 0x80},     // level 8 is code 8
        {1, kLineHasData, 16383, 16383, 0x10}, // level 1 is code 1
        {6, kLineBlank, 0, 0, 0x00},           // level 1 is code 0
        {2, kLineHasData, 0, 8191, 0xFC},      // level 7 is code 3, two bits a pixel
        {7, kLineHasData, 0, 8191, 0xFC},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::Message() << "output plane " << e.plane);
        const WorkingLine& working = split.context->lines[e.plane];
        const LinePosition& current = split.context->planes[e.plane].current;
        const int32_t outputBytes = kTenPlaneOutShift[e.plane] == 1 ? 16384 : 8192;
        EXPECT_EQ(working.pixelCount, 32768);
        EXPECT_EQ(current.blankState, e.blankState);
        EXPECT_EQ(current.firstByte, e.firstByte);
        EXPECT_EQ(current.lastByte, e.lastByte);
        EXPECT_EQ(working.data[outputBytes - 1], e.lastValue);
        if (e.blankState == kLineBlank) continue;

        fixtures::BandBlockFixture band(5 + LineRecordBound(current));
        AppendLineRecord(current, band.block, working.data, *kernels);
        const Bytes body = fixtures::Body(band.block);
        Bytes decoded;
        const decoder::DecodeResult result = decoder::DecodeLineRecord(body.data(), body.size(), 0, decoded);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(decoded, Bytes(working.data, working.data + outputBytes));
    }
    }
}

// The conversion of every kernel row (a table entry a byte, the byte
// shuffles of SSSE3 and AVX2) against the pixel-at-a-time one, for every
// output plane of both sets, inputs of every length 0..300 (every remainder
// of the 16-, 32- and 64-byte steps) holding every byte value, in buffers
// that end at a guard page: the input as long as its count, the output as
// long as the converted line.
TEST(ConvertPlaneLine, ByteShuffleAgreesWithPixelConversion) {
    const std::vector<const KernelSet*> rows = fixtures::RowsWithDistinct(&KernelSet::convertPlaneLine);
    std::mt19937 random(1616u);
    for (int16_t variant : {int16_t{1}, int16_t{2}}) {
        for (int plane = 0; plane < 10; ++plane) {
            const int16_t outShift = kTenPlaneOutShift[plane];
            for (std::size_t length = 0; length <= 300; ++length) {
                Bytes input(length);
                for (std::size_t i = 0; i < length; ++i) {
                    input[i] = length >= 256 ? static_cast<unsigned char>(i) : static_cast<unsigned char>(random());
                }
                const int32_t count = static_cast<int32_t>(length);
                const auto outputBytes = static_cast<std::size_t>(ConvertedBytes(count, 1, outShift));
                const GuardedBytes guardedInput(input);
                GuardedBytes byPixel(outputBytes);
                ConvertPlaneLineByPixel(byPixel.data(), guardedInput.data(), count, 1, outShift, variant, plane);
                for (const KernelSet* row : rows) {
                    GuardedBytes converted(outputBytes);
                    ASSERT_EQ(row->convertPlaneLine(converted.data(), guardedInput.data(), count, 1, outShift, variant,
                                                    plane),
                              static_cast<int32_t>(outputBytes));
                    ASSERT_EQ(ToHex(converted.Bytes()), ToHex(byPixel.Bytes()))
                        << row->name << ", variant " << variant << " plane " << plane << " input " << ToHex(input);
                }
            }
        }
    }
}

// A random 4-bit line for the split: blank, sparse or dense, levels up to
// 15 (above every level count), runs of zeros, declared blanks at both ends
// that may cover non-zero pixels.
struct RandomInput {
    Bytes bytes;  // up to the byte of the last declared pixel
    int16_t pixelCount, leadingBlank, trailingBlank;
};

RandomInput MakeRandomInput(std::mt19937& random, int maxPixels) {
    RandomInput line{};
    const int pixels = 1 + static_cast<int>(random() % static_cast<unsigned>(maxPixels));
    line.pixelCount = static_cast<int16_t>(pixels);
    const unsigned kind = random() % 8;
    line.leadingBlank = static_cast<int16_t>(kind == 0 ? 0 : random() % static_cast<unsigned>(pixels));
    line.trailingBlank = static_cast<int16_t>(random() % 4 == 0 ? 0 : random() % static_cast<unsigned>(pixels - line.leadingBlank));
    const int end = pixels - line.trailingBlank;
    line.bytes.assign(static_cast<std::size_t>((end - 1) / 2 + 1), 0);
    const unsigned density = random() % 4;  // 0: no pixel, 1: a few, 2: half, 3: all
    for (int x = 0; x < end; ++x) {
        const bool set = density == 3 || (density == 2 && random() % 2 == 0) || (density == 1 && random() % 97 == 0);
        if (!set) continue;
        const auto level = static_cast<unsigned>(random() % 16);
        line.bytes[static_cast<std::size_t>(x / 2)] |= static_cast<unsigned char>(x % 2 == 0 ? level << 4 : level);
    }
    // Pixels just outside the declared span, which the split masks or keeps.
    if (line.leadingBlank % 2 == 1) line.bytes[static_cast<std::size_t>(line.leadingBlank / 2)] |= 0x90;
    if (end % 2 == 1) line.bytes.back() |= 0x09;
    return line;
}

// Everything the split leaves for line production: the caller's bytes, each
// output plane's line buffer up to the end of the converted line (and past
// it, untouched), descriptor and position.
struct SplitResult {
    std::vector<Bytes> callerBytes;
    std::vector<Bytes> outputs;
    std::vector<std::vector<int64_t>> planes;
    bool operator==(const SplitResult&) const = default;
};

// Splits `lines` with `split`'s kernels, the caller's bytes copied into
// `inputs` first and every output buffer refilled with kUntouched.
SplitResult SplitWith(TenPlanes& split, int16_t variant, const std::vector<RandomInput>& lines,
                      std::vector<GuardedBytes>& inputs) {
    split.context->splitVariant = variant;
    for (int j = 0; j < 10; ++j) {
        GuardedBytes& buffer = split.buffers[static_cast<std::size_t>(j)];
        std::fill(buffer.data(), buffer.data() + buffer.size(), kUntouched);
        split.context->planes[j].current = kInitialLinePosition;
    }
    for (int i = 0; i < 5; ++i) {
        const RandomInput& line = lines[static_cast<std::size_t>(i)];
        GuardedBytes& input = inputs[static_cast<std::size_t>(i)];
        std::copy(line.bytes.begin(), line.bytes.end(), input.data());
        split.line.planes[i] = CallerPlane{input.data(), line.pixelCount, line.leadingBlank, line.trailingBlank};
    }
    split.line.lineNumber = 77;
    split.Split();
    SplitResult result;
    for (const GuardedBytes& input : inputs) result.callerBytes.push_back(input.Bytes());
    for (int j = 0; j < 10; ++j) {
        result.outputs.push_back(split.buffers[static_cast<std::size_t>(j)].Bytes());
        const WorkingLine& w = split.context->lines[j];
        const LinePosition& p = split.context->planes[j].current;
        result.planes.push_back({w.pixelCount, w.leadingBlank, w.trailingBlank, w.data == split.context->lineBuffers[j],
                                 p.firstByte, p.lastByte, p.lineInBand, p.lineNumber, p.bandIndex, p.blankState});
    }
    return result;
}

// The split of every kernel row against the plain one on random lines of
// up to 600 pixels (every remainder of the vector steps) and of up to
// 32,767, each caller buffer ending, or starting, at a guard page.
TEST(SplitTenPlanes, EveryKernelLevelMatchesThePlainSplit) {
    constexpr uint32_t kSeed = 909u;
    std::mt19937 random(kSeed);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    std::vector<std::unique_ptr<TenPlanes>> narrow, wide;
    for (const KernelSet* kernels : rows) {
        narrow.push_back(std::make_unique<TenPlanes>(600, 1, *kernels));
        wide.push_back(std::make_unique<TenPlanes>(32767, 1, *kernels));
    }
    for (int trial = 0; trial < 4000; ++trial) {
        const bool widest = trial % 100 == 0;
        std::vector<RandomInput> lines;
        for (int i = 0; i < 5; ++i) lines.push_back(MakeRandomInput(random, widest ? 32767 : 600));
        const auto variant = static_cast<int16_t>(1 + trial % 2);
        std::vector<GuardedBytes> inputs;
        for (const RandomInput& line : lines) inputs.emplace_back(line.bytes.size(), trial % 3 == 0 ? Guard::kBefore : Guard::kAfter);
        auto& splits = widest ? wide : narrow;
        const SplitResult plain = SplitWith(*splits[0], variant, lines, inputs);
        for (std::size_t l = 1; l < rows.size(); ++l) {
            ASSERT_TRUE(SplitWith(*splits[l], variant, lines, inputs) == plain)
                << "seed " << kSeed << " trial " << trial << ", " << rows[l]->name << " kernels";
        }
    }
}

// Line after line in the same contexts, as a page runs: buffers zero-filled
// and their extents known at the start, as page setup leaves them; wide and
// narrow lines, dense, sparse and blank ones follow each other. After every
// line each row's buffers are byte for byte those of the plain split,
// which rewrites every byte of the converted line.
TEST(SplitTenPlanes, BuffersClearedByTheirExtentMatchThePlainSplit) {
    constexpr uint32_t kSeed = 4711u;
    std::mt19937 random(kSeed);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    std::vector<std::unique_ptr<TenPlanes>> splits;
    for (const KernelSet* kernels : rows) {
        splits.push_back(std::make_unique<TenPlanes>(2000, 1, *kernels));
        for (int j = 0; j < 10; ++j) {
            GuardedBytes& buffer = splits.back()->buffers[static_cast<std::size_t>(j)];
            std::fill(buffer.data(), buffer.data() + buffer.size(), 0);
            splits.back()->context->speed.lineBufferExtent[j] = BufferExtent{0, 0, true};
        }
    }
    for (int line = 0; line < 3000; ++line) {
        std::vector<RandomInput> lines;
        for (int i = 0; i < 5; ++i) lines.push_back(MakeRandomInput(random, random() % 4 == 0 ? 2000 : 200));
        std::vector<GuardedBytes> inputs;
        for (const RandomInput& input : lines) inputs.emplace_back(input.bytes.size());
        std::vector<SplitResult> results;
        for (auto& split : splits) {
            split->context->splitVariant = 1;
            for (int i = 0; i < 5; ++i) {
                const RandomInput& input = lines[static_cast<std::size_t>(i)];
                std::copy(input.bytes.begin(), input.bytes.end(), inputs[static_cast<std::size_t>(i)].data());
                split->line.planes[i] = CallerPlane{inputs[static_cast<std::size_t>(i)].data(), input.pixelCount,
                                                    input.leadingBlank, input.trailingBlank};
            }
            split->Split();
            SplitResult result;
            for (int j = 0; j < 10; ++j) {
                result.outputs.push_back(split->buffers[static_cast<std::size_t>(j)].Bytes());
                const LinePosition& p = split->context->planes[j].current;
                result.planes.push_back({split->context->lines[j].pixelCount, p.firstByte, p.lastByte, p.blankState});
            }
            results.push_back(result);
        }
        for (std::size_t l = 1; l < rows.size(); ++l) {
            ASSERT_TRUE(results[l] == results[0])
                << "seed " << kSeed << " line " << line << ", " << rows[l]->name << " kernels";
        }
    }
}

TEST(LevelCode, LevelsAtOrAboveTheLevelCountGiveCode0) {
    EXPECT_EQ(LevelCode(1, 0, 9), 9);
    EXPECT_EQ(LevelCode(1, 2, 8), 0);   // Y of set A has 8 levels
    EXPECT_EQ(LevelCode(2, 4, 9), 9);   // H of set B has 10
    EXPECT_EQ(LevelCode(2, 0, 5), 0);   // C of set B has 5
    EXPECT_EQ(LevelCode(7, 9, 9), 8);   // any variant but 1 is set B
    EXPECT_EQ(LevelCode(1, 0, 15), 0);
}

}  // namespace
}  // namespace inkband
