// Proves that the span searches find exactly the first and last non-zero
// pixel or byte of a range at every bit depth, refuse bad arguments without
// changing anything, and never read outside the range they are given, with
// the kernels of every row of the kernel table this processor runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "encode/kernel_table.h"
#include "encode/pixel_span.h"
#include "support/encode_fixtures.h"

namespace inkband {
namespace {

using fixtures::PixelAt;
using fixtures::Guard;
using fixtures::GuardedBytes;

struct SpanCase {
    const char* name;
    int16_t bits;
    std::vector<unsigned char> bytes;
    int16_t start, count;
    int16_t pixelStart, pixelCount;  // FindPixelSpan
    int16_t byteStart, byteCount;    // PixelSpanToBytes
    unsigned char edge0, edge1;
};

const SpanCase kSpanCases[] = {
    {"two bits, span across two bytes", 2, {0x00, 0x0C, 0x30, 0x00}, 0, 16, 6, 4, 1, 0, 0x0C, 0x30},
    {"one bit, span inside one byte", 1, {0xFF}, 2, 4, 2, 4, 0, 0, 0x3C, 0x00},
    {"one bit, span ends at a byte boundary", 1, {0x01, 0xFF, 0x80}, 7, 9, 7, 9, 0, 1, 0x01, 0x00},
    {"one bit, span ends inside a byte", 1, {0x01, 0xFF, 0x80}, 7, 10, 7, 10, 0, 1, 0x01, 0x80},
    {"all-zero range", 4, {0x00, 0x00, 0x00}, 1, 5, 1, 0, 0, 0, 0x00, 0x00},
    {"empty range", 1, {0xFF, 0xFF}, 3, 0, 3, 0, 0, 0, 0x00, 0x00},
    {"set pixels only outside the range", 1, {0xFF, 0x00, 0xFF}, 8, 8, 8, 0, 0, 0, 0x00, 0x00},
    {"zero pixels between set ones outside", 2, {0xC3}, 1, 2, 1, 0, 0, 0, 0x00, 0x00},
    {"four bits, inner pixels", 4, {0x0F, 0xF0}, 0, 4, 1, 2, 0, 0, 0x0F, 0xF0},
    {"eight bits, whole bytes", 8, {0x00, 0x05, 0x00, 0x07, 0x00}, 0, 5, 1, 3, 1, 2, 0x05, 0x00},
    {"range inside set pixels on both sides", 2, {0xFF, 0x00, 0x00, 0x40, 0xFF}, 2, 12, 2, 11, 0, 2, 0x0F, 0x40},
};

TEST(PixelSpan, WorkedCases) {
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const SpanCase& c : kSpanCases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        GuardedBytes bytes(c.bytes);
        int16_t start = c.start;
        int16_t count = c.count;
        ASSERT_EQ(FindPixelSpan(bytes.data(), c.bits, start, count, *kernels), 0);
        EXPECT_EQ(start, c.pixelStart);
        EXPECT_EQ(count, c.pixelCount);

        start = c.start;
        count = c.count;
        unsigned char edges[2] = {0xAA, 0xAA};
        ASSERT_EQ(PixelSpanToBytes(bytes.data(), c.bits, &start, &count, edges, *kernels), 0);
        EXPECT_EQ(start, c.byteStart);
        EXPECT_EQ(count, c.byteCount);
        EXPECT_EQ(edges[0], c.edge0);
        EXPECT_EQ(edges[1], c.edge1);
        EXPECT_EQ(bytes.Bytes(), c.bytes) << "the search only reads";
    }
}

struct BadCase {
    const char* name;
    bool nullData;
    int16_t bits, start, count;
};

const BadCase kBadCases[] = {
    {"null data", true, 1, 0, 8},
    {"zero bits per pixel", false, 0, 0, 8},
    {"three bits per pixel", false, 3, 0, 8},
    {"five bits per pixel", false, 5, 0, 8},
    {"sixteen bits per pixel", false, 16, 0, 8},
    {"negative bits per pixel", false, -2, 0, 8},
    {"negative start", false, 1, -1, 8},
    {"negative count", false, 1, 0, -1},
    {"range beyond pixel 32,767", false, 1, 30000, 5000},
    {"one past pixel 32,767", false, 1, 32767, 1},
};

TEST(PixelSpan, RefusesBadArgumentsChangingNothing) {
    GuardedBytes bytes(std::vector<unsigned char>(4096, 0xFF));
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        const unsigned char* data = c.nullData ? nullptr : bytes.data();
        int16_t start = c.start;
        int16_t count = c.count;
        EXPECT_EQ(FindPixelSpan(data, c.bits, start, count, *kernels), -1);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(count, c.count);

        unsigned char edges[2] = {0xAA, 0xBB};
        EXPECT_EQ(PixelSpanToBytes(data, c.bits, &start, &count, edges, *kernels), -1);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(edges[0], 0);  // cleared before the search
        EXPECT_EQ(edges[1], 0);
    }
}

TEST(PixelSpan, RangeMayEndAtPixel32767) {
    GuardedBytes bytes(4096);  // 32,768 one-bit pixels
    bytes[4095] = 0x02;      // pixel 32,766
    for (const KernelSet* kernels : fixtures::KernelRows()) {
        SCOPED_TRACE(kernels->name);
        int16_t start = 0;
        int16_t count = 32767;
        ASSERT_EQ(FindPixelSpan(bytes.data(), 1, start, count, *kernels), 0);
        EXPECT_EQ(start, 32766);
        EXPECT_EQ(count, 1);
    }
}

TEST(PixelSpanToBytes, RefusesNullResultPointers) {
    const unsigned char byte = 0xFF;
    int16_t start = 0;
    int16_t count = 8;
    unsigned char edges[2] = {0xAA, 0xBB};
    EXPECT_EQ(PixelSpanToBytes(&byte, 1, nullptr, &count, edges, kPlainKernels), -1);
    EXPECT_EQ(PixelSpanToBytes(&byte, 1, &start, nullptr, edges, kPlainKernels), -1);
    EXPECT_EQ(PixelSpanToBytes(&byte, 1, &start, &count, nullptr, kPlainKernels), -1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(edges[0], 0xAA);  // not written when a result pointer is missing
}

// Every range of random sparse lines up to 17 bytes (across the 8- and
// 16-byte word boundaries), against a pixel-by-pixel model: the span and the
// two edge bytes, which must hold the span's pixels and zeros outside it.
TEST(PixelSpan, AgreesWithPixelModelOnEveryRange) {
    std::mt19937 random(20240601u);
    // Both placements: a guard page after the line catches a forward search
    // that runs over, one before it a backward search.
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const Guard guard : {Guard::kAfter, Guard::kBefore})
    for (const int16_t bits : {int16_t{1}, int16_t{2}, int16_t{4}, int16_t{8}}) {
        const int perByte = 8 / bits;
        for (int length = 0; length <= 17; ++length) {
            for (int trial = 0; trial < 6; ++trial) {
                GuardedBytes bytes(static_cast<std::size_t>(length), guard);
                for (int i = 0; i < length; ++i) {
                    bytes[static_cast<std::size_t>(i)] =
                        random() % 4 == 0 ? static_cast<unsigned char>(random() & 0xFF) : 0;
                }
                const int pixels = length * perByte;
                for (int from = 0; from <= pixels; ++from) {
                    int first = -1;  // first and last non-zero pixel of [from, to), by the model
                    int last = -1;
                    for (int to = from; to <= pixels; ++to) {
                        if (to > from && PixelAt(bytes.data(), to - 1, bits) != 0) {
                            if (first < 0) first = to - 1;
                            last = to - 1;
                        }
                        auto where = [&] {
                            return testing::Message() << kernels->name << " kernels, bits " << bits << " length "
                                                      << length << " trial " << trial << " range " << from << ".."
                                                      << to;
                        };
                        int16_t start = static_cast<int16_t>(from);
                        int16_t count = static_cast<int16_t>(to - from);
                        ASSERT_EQ(FindPixelSpan(bytes.data(), bits, start, count, *kernels), 0) << where();
                        ASSERT_EQ(start, first < 0 ? from : first) << where();
                        ASSERT_EQ(count, first < 0 ? 0 : last - first + 1) << where();

                        start = static_cast<int16_t>(from);
                        count = static_cast<int16_t>(to - from);
                        unsigned char edges[2];
                        ASSERT_EQ(PixelSpanToBytes(bytes.data(), bits, &start, &count, edges, *kernels), 0) << where();
                        if (first < 0) {
                            ASSERT_EQ(start, 0) << where();
                            ASSERT_EQ(count, 0) << where();
                            ASSERT_EQ(edges[0], 0) << where();
                            ASSERT_EQ(edges[1], 0) << where();
                            continue;
                        }
                        // Where the span's bytes are, by the pixel model.
                        const int firstByte = first / perByte;
                        const int lastByte = last / perByte;
                        const bool lastByteWhole = (last + 1) % perByte == 0;
                        ASSERT_EQ(start, firstByte) << where();
                        if (lastByte == firstByte) {
                            ASSERT_EQ(count, 0) << where();
                            ASSERT_EQ(edges[1], 0) << where();
                        } else {
                            ASSERT_EQ(count, lastByteWhole ? lastByte - firstByte : lastByte - firstByte - 1)
                                << where();
                            ASSERT_EQ(edges[1] != 0, !lastByteWhole) << where();
                        }
                        // The edge bytes, written back, hold the span's pixels and zeros outside it.
                        std::vector<unsigned char> written = bytes.Bytes();
                        if (edges[0] != 0) written[static_cast<std::size_t>(start)] = edges[0];
                        if (edges[1] != 0) written[static_cast<std::size_t>(start + count + 1)] = edges[1];
                        for (int x = firstByte * perByte; x < (lastByte + 1) * perByte; ++x) {
                            const int expected = x < first || x > last ? 0 : PixelAt(bytes.data(), x, bits);
                            ASSERT_EQ(PixelAt(written.data(), x, bits), expected) << where() << " pixel " << x;
                        }
                    }
                }
            }
        }
    }
}

// Every row's searches (words, vectors) against the plain, byte-at-a-time
// ones for every range of a 40-byte line with zero, one or two non-zero bytes
// inside it. Bytes outside the range are non-zero, so a read outside it
// shows.
TEST(NonZeroByteSearch, WordSearchAgreesWithByteSearchNearWordBoundaries) {
    constexpr int kLength = 40;
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    for (const Guard guard : {Guard::kAfter, Guard::kBefore})
    for (int from = 0; from <= kLength; ++from) {
        for (int to = from; to <= kLength; ++to) {
            GuardedBytes bytes(kLength, guard);
            for (int i = 0; i < kLength; ++i) bytes[static_cast<std::size_t>(i)] = i < from || i >= to ? 0xFF : 0;
            auto check = [&](const char* what) {
                const int32_t first = kPlainKernels.firstNonZeroByte(bytes.data(), from, to);
                const int32_t last = kPlainKernels.lastNonZeroByte(bytes.data(), from, to);
                for (const KernelSet* row : rows) {
                    ASSERT_EQ(row->firstNonZeroByte(bytes.data(), from, to), first)
                        << row->name << ", " << what << " range " << from << ".." << to;
                    ASSERT_EQ(row->lastNonZeroByte(bytes.data(), from, to), last)
                        << row->name << ", " << what << " range " << from << ".." << to;
                }
            };
            check("all zero");
            for (int a = from; a < to; ++a) {
                bytes[static_cast<std::size_t>(a)] = 0x01;
                check("one byte");
                for (int b = a + 1; b < to; b += 3) {
                    bytes[static_cast<std::size_t>(b)] = 0x80;
                    check("two bytes");
                    bytes[static_cast<std::size_t>(b)] = 0;
                }
                bytes[static_cast<std::size_t>(a)] = 0;
            }
        }
    }
    for (const KernelSet* row : rows) {
        EXPECT_EQ(row->firstNonZeroByte(nullptr, 0, 0), 0) << row->name;
        EXPECT_EQ(row->lastNonZeroByte(nullptr, 0, 0), -1) << row->name;
    }
}

// The searches of every kernel row against the plain, byte-at-a-time ones on
// lines of every length 0..300, for ranges from a few starting offsets to
// every byte (every remainder of the 8-, 16-, 64- and 128-byte steps), with
// the range all zero or holding one or two non-zero bytes at its ends or
// inside. The line
// ends at a guard page, or starts at one (the backward search), and bytes
// outside the range are non-zero, so a read outside it shows or faults.
TEST(NonZeroByteSearch, VectorSearchAgreesWithByteSearchOnEveryLength) {
    std::mt19937 random(64u);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    for (const Guard guard : {Guard::kAfter, Guard::kBefore}) {
        for (int length = 0; length <= 300; ++length) {
            GuardedBytes bytes(static_cast<std::size_t>(length), guard);
            for (int from : {0, 1, 7, 17, 64, 130}) {
                if (from > length) continue;
                for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = 0xA5;
                for (int to = from; to <= length; ++to) {
                    // The range grows by one zero byte each round.
                    if (to > from) bytes[static_cast<std::size_t>(to - 1)] = 0;
                    auto check = [&](int a, int b) {
                        const int32_t first = kPlainKernels.firstNonZeroByte(bytes.data(), from, to);
                        const int32_t last = kPlainKernels.lastNonZeroByte(bytes.data(), from, to);
                        for (const KernelSet* row : rows) {
                            ASSERT_EQ(row->firstNonZeroByte(bytes.data(), from, to), first)
                                << row->name << " length " << length << " range " << from << ".." << to << " bytes "
                                << a << ", " << b;
                            ASSERT_EQ(row->lastNonZeroByte(bytes.data(), from, to), last)
                                << row->name << " length " << length << " range " << from << ".." << to << " bytes "
                                << a << ", " << b;
                        }
                    };
                    check(-1, -1);
                    if (to == from) continue;
                    const int span = to - from;
                    const int inner = from + static_cast<int>(random() % static_cast<unsigned>(span));
                    for (int a : {from, inner, to - 1}) {
                        for (int b : {a, to - 1}) {
                            if (b < a) continue;
                            bytes[static_cast<std::size_t>(a)] = 0x01;
                            bytes[static_cast<std::size_t>(b)] = 0x80;
                            check(a, b);
                            bytes[static_cast<std::size_t>(a)] = 0;
                            bytes[static_cast<std::size_t>(b)] = 0;
                        }
                    }
                }
            }
        }
    }
}

// Lines up to 32,767 bytes with a single non-zero byte anywhere, or none;
// the short ones end on each side of the 256-byte steps and of a 128-byte
// block after them.
TEST(NonZeroByteSearch, LongLinesAgreeWithByteSearch) {
    std::mt19937 random(32767u);
    for (const Guard guard : {Guard::kAfter, Guard::kBefore}) {
        for (int length : {383, 384, 385, 511, 512, 513, 620, 767, 768, 769, 1000, 4096, 16383, 32767}) {
            GuardedBytes bytes(static_cast<std::size_t>(length), guard);
            for (int trial = 0; trial < 200; ++trial) {
                const int at = trial == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(length));
                if (at >= 0) bytes[static_cast<std::size_t>(at)] = static_cast<unsigned char>(1 + random() % 255);
                for (const KernelSet* row : fixtures::KernelRows()) {
                    ASSERT_EQ(row->firstNonZeroByte(bytes.data(), 0, length),
                              kPlainKernels.firstNonZeroByte(bytes.data(), 0, length))
                        << row->name;
                    ASSERT_EQ(row->lastNonZeroByte(bytes.data(), 0, length),
                              kPlainKernels.lastNonZeroByte(bytes.data(), 0, length))
                        << row->name;
                }
                if (at >= 0) bytes[static_cast<std::size_t>(at)] = 0;
            }
        }
    }
}

struct ByteSpanCase {
    const char* name;
    std::vector<unsigned char> bytes;
    int16_t shift;
    int32_t pixelCount, leadingBlank, trailingBlank;
    int16_t result;
    int32_t firstByte, lastByte;
};

const std::vector<unsigned char> kSevenBytes = {0x00, 0x00, 0x05, 0x00, 0x09, 0x00, 0x00};

const ByteSpanCase kByteSpanCases[] = {
    {"declared span holds bytes 2 and 4", kSevenBytes, 2, 28, 4, 4, kLineHasData, 2, 4},
    {"span from byte 3", kSevenBytes, 2, 28, 12, 4, kLineHasData, 4, 4},
    {"only zero byte 5 declared", kSevenBytes, 2, 28, 20, 4, kLineBlank, 0, 0},
    {"no declared byte has data", {0x00, 0x00}, 3, 16, 0, 0, kLineBlank, 0, 0},
    {"end bytes count whole, pixels outside the span too", {0xC0, 0x00}, 2, 8, 1, 0, kLineHasData, 0, 0},
    {"empty span inside the line", {0xFF, 0xFF}, 2, 8, 5, 3, kLineBlank, 0, 0},
};

TEST(FindByteSpan, WorkedCases) {
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const ByteSpanCase& c : kByteSpanCases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        GuardedBytes bytes(c.bytes);
        const WorkingLine line{bytes.data(), c.pixelCount, c.leadingBlank, c.trailingBlank};
        int32_t first = -1;
        int32_t last = -1;
        EXPECT_EQ(FindByteSpan(line, c.shift, first, last, *kernels), c.result);
        EXPECT_EQ(first, c.firstByte);
        EXPECT_EQ(last, c.lastByte);
    }
}

// Lines that are blank by their counts alone: not one byte is read (the data
// pointer has no bytes behind it).
TEST(FindByteSpan, BlankByCountsReadsNothing) {
    GuardedBytes none(0);
    const WorkingLine lines[] = {
        {nullptr, 28, 4, 4},    // null data
        {none.data(), 28, 28, 0},  // leadingBlank equals pixelCount
        {none.data(), 28, 0, 28},  // empty span at the start
        {none.data(), 32767, 0, 32767},
        {none.data(), 0, 0, 0},
    };
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const WorkingLine& line : lines) {
        SCOPED_TRACE(kernels->name);
        int32_t first = -1;
        int32_t last = -1;
        EXPECT_EQ(FindByteSpan(line, 2, first, last, *kernels), kLineBlank);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 0);
    }
}

TEST(FindByteSpan, WidestLinesKeepTheirLastByte) {
    GuardedBytes bytes(4096);  // 32,767 one-bit pixels
    bytes[4095] = 0x02;      // pixel 32,766, the last one
    GuardedBytes wide(16384);  // 32,768 four-bit pixels, more than 16 bits can count
    wide[0] = 0x10;
    wide[16383] = 0x01;
    for (const KernelSet* kernels : fixtures::KernelRows()) {
        SCOPED_TRACE(kernels->name);
        int32_t first = -1;
        int32_t last = -1;
        EXPECT_EQ(FindByteSpan(WorkingLine{bytes.data(), 32767, 0, 0}, 3, first, last, *kernels), kLineHasData);
        EXPECT_EQ(first, 4095);
        EXPECT_EQ(last, 4095);
        EXPECT_EQ(FindByteSpan(WorkingLine{wide.data(), 32768, 0, 0}, 1, first, last, *kernels), kLineHasData);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 16383);
    }
}

TEST(ZeroFill, ClearsExactlyTheCountAndIgnoresNothingToDo) {
    GuardedBytes bytes(std::vector<unsigned char>{1, 2, 3, 4});
    ZeroFill(nullptr, 4);
    ZeroFill(bytes.data(), 0);
    ZeroFill(bytes.data(), -5);
    EXPECT_EQ(bytes.Bytes(), (std::vector<unsigned char>{1, 2, 3, 4}));
    ZeroFill(bytes.data(), 3);
    EXPECT_EQ(bytes.Bytes(), (std::vector<unsigned char>{0, 0, 0, 4}));
    ZeroFill(bytes.data(), 4);
    EXPECT_EQ(bytes.Bytes(), (std::vector<unsigned char>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace inkband
