// Proves that line records are coded byte for byte (zero prefix, groups,
// terminator), that the lines skipped since the last accepted one become
// blank records, that a band header's length always equals its body, and
// that no record exceeds LineRecordBound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/band_block.h"
#include "decoder/run_length_decoder.h"
#include "encode/line_record.h"
#include "support/encode_fixtures.h"

namespace inkband {
namespace {

using Bytes = std::vector<unsigned char>;
using fixtures::BandBlockFixture;
using fixtures::Body;
using fixtures::BodyBytes;
using fixtures::HeaderLength;
using fixtures::GuardedBytes;
using fixtures::ToHex;

LinePosition BlankLine() { return kInitialLinePosition; }

// Both bounds are inclusive indices of non-zero bytes. The remaining fields, lineInBand and
// bandIndex among them, keep their initial values, so a test that depends on them sets them
// afterwards.
LinePosition DataLine(uint32_t firstByte, uint32_t lastByte) {
    LinePosition position = kInitialLinePosition;
    position.firstByte = firstByte;
    position.lastByte = lastByte;
    position.blankState = kLineHasData;
    return position;
}

// `zeros` zero bytes, then 0x11.
Bytes OneAfterZeros(std::size_t zeros) {
    Bytes line(zeros + 1, 0);
    line[zeros] = 0x11;
    return line;
}

// The bytes a record decodes to: bytes 0..L of its line, none when blank.
Bytes Decoded(const Bytes& line, const LinePosition& position) {
    if (position.blankState == kLineBlank) return {};
    // lastByte is inclusive, hence the + 1. The copy starts at byte 0 and not at firstByte because
    // the record codes the leading zeros too; anything after lastByte is dropped, as the record
    // never carries it.
    return Bytes(line.begin(), line.begin() + position.lastByte + 1);
}

// `record` is the whole expected body, terminator included but without the band header. `position`
// is given by hand, so the coder is tested apart from whatever finds the first and last byte.
struct RecordCase {
    const char* name;
    Bytes line;
    LinePosition position;
    Bytes record;
};

// In these records a control byte n below 0x80 precedes n + 1 literal bytes, one above 0x80
// precedes a single byte repeated 257 - n times, and 0x80 ends the record. The zero prefix is
// grouped apart from the data: 130 zeros give 0x81 (128 zeros) and 0xFF (2 zeros), while 129 leave
// a single zero that becomes the literal 0x00 0x00. In the mixed case the pair 08 08 follows the
// literal 07 and joins its group, giving 0x02 07 08 08.
TEST(AppendLineRecord, WorkedCases) {
    const RecordCase cases[] = {
        {"blank line", {}, BlankLine(), {0x80}},
        {"only byte 0", {0x11}, DataLine(0, 0), {0x00, 0x11, 0x80}},
        {"one leading zero is a literal", OneAfterZeros(1), DataLine(1, 1), {0x00, 0x00, 0x00, 0x11, 0x80}},
        {"two leading zeros", OneAfterZeros(2), DataLine(2, 2), {0xFF, 0x00, 0x00, 0x11, 0x80}},
        {"128 leading zeros", OneAfterZeros(128), DataLine(128, 128), {0x81, 0x00, 0x00, 0x11, 0x80}},
        {"129 leading zeros", OneAfterZeros(129), DataLine(129, 129), {0x81, 0x00, 0x00, 0x00, 0x00, 0x11, 0x80}},
        {"130 leading zeros", OneAfterZeros(130), DataLine(130, 130), {0x81, 0x00, 0xFF, 0x00, 0x00, 0x11, 0x80}},
        {"256 leading zeros", OneAfterZeros(256), DataLine(256, 256), {0x81, 0x00, 0x81, 0x00, 0x00, 0x11, 0x80}},
        {"prefix, runs and a literal", {0x00, 0x00, 0x00, 0x05, 0x05, 0x05, 0x07, 0x08, 0x08, 0x00}, DataLine(3, 8),
         {0xFE, 0x00, 0xFE, 0x05, 0x02, 0x07, 0x08, 0x08, 0x80}},
        {"bytes after the last byte are not coded", {0x11, 0x22, 0x33}, DataLine(0, 1), {0x01, 0x11, 0x22, 0x80}},
    };
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        GuardedBytes line(c.line);
        // The block gets 5 bytes besides the body and then exactly the bound, so each case also
        // runs the coder with no slack beyond what LineRecordBound promises.
        BandBlockFixture band(5 + LineRecordBound(c.position));
        AppendLineRecord(c.position, band.block, line.data(), *kernels);
        const Bytes body = Body(band.block);
        EXPECT_EQ(ToHex(body), ToHex(c.record));
        EXPECT_EQ(HeaderLength(band.block), BodyBytes(band.block));

        Bytes decoded;
        // Decoding the bytes back checks the table itself: an expected record with a wrong digit
        // could match a wrong coder, but would not also give the line back. `consumed` must reach
        // the end of the body, which includes the terminator.
        const decoder::DecodeResult result = decoder::DecodeLineRecord(body.data(), body.size(), 0, decoded);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.consumed, body.size());
        EXPECT_EQ(decoded, Decoded(c.line, c.position));
    }
}

// Two planes, plane 0 with data and plane 1 blank, for lines that follow the
// last accepted line closely or after a gap.
struct BandCase {
    const char* name;
    int16_t committedLine;
    int16_t currentLine;
    int pads;  // blank records expected before the line's own record
};

TEST(AppendLineToBand, PadsSkippedLinesThenAppendsTheLine) {
    const BandCase cases[] = {
        {"first line of a page, line 3 of its band", -1, 3, 3},
        {"first line of a page, line 0", -1, 0, 0},
        {"next line", 4, 5, 0},
        {"lines 3 and 4 skipped", 2, 5, 2},
        {"last line of a 16-line band after line 0", 0, 15, 14},
    };
    const Bytes line = {0x00, 0x00, 0x00, 0x05, 0x05, 0x05, 0x07, 0x08, 0x08, 0x00};
    const Bytes record = {0xFE, 0x00, 0xFE, 0x05, 0x02, 0x07, 0x08, 0x08, 0x80};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = fixtures::MakeContext();
        context->planeCount = 2;
        context->planeBlockCount = 1;
        GuardedBytes lineBytes(line);
        BandBlockFixture bands[2] = {BandBlockFixture(64), BandBlockFixture(64)};
        for (int i = 0; i < 2; ++i) {
            PlaneState& plane = context->planes[i];
            // The block is copied into the plane, so the append moves the cursor of the plane's
            // copy. The checks below therefore read context->planes[i].bandBlock and not the
            // fixture's own block.
            plane.bandBlock = bands[i].block;
            plane.committed = kInitialLinePosition;
            plane.committed.lineInBand = c.committedLine;
            plane.current = i == 0 ? DataLine(3, 8) : BlankLine();
            plane.current.lineInBand = c.currentLine;
        }
        context->lines[0].data = lineBytes.data();
        // Plane 1 is blank and has no line data, so its record has to come from blankState alone,
        // without touching the pointer.
        context->lines[1].data = nullptr;

        AppendLineToBand(*context);

        const Bytes pads(static_cast<std::size_t>(c.pads), 0x80);
        Bytes expected0 = pads;
        expected0.insert(expected0.end(), record.begin(), record.end());
        Bytes expected1 = pads;
        // The blank plane still gets one record for the current line on top of the pads. Both
        // planes thus hold the same number of records, and a record's place in the body gives its
        // line.
        expected1.push_back(0x80);
        EXPECT_EQ(ToHex(Body(context->planes[0].bandBlock)), ToHex(expected0));
        EXPECT_EQ(ToHex(Body(context->planes[1].bandBlock)), ToHex(expected1));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(HeaderLength(context->planes[i].bandBlock), BodyBytes(context->planes[i].bandBlock));
            EXPECT_EQ(context->planes[i].committed.lineInBand, c.currentLine - 1 > c.committedLine
                                                                  ? c.currentLine - 1
                                                                  : c.committedLine);
        }
    }
}

// Band b of a plane lives in block b mod planeBlockCount of its chain.
TEST(AppendLineToBand, WritesIntoTheBandsBlockOfTheRing) {
    auto context = fixtures::MakeContext();
    context->planeCount = 1;
    context->planeBlockCount = 2;
    BandBlockFixture head(16);
    BandBlockFixture second(16);
    context->planes[0].bandBlock = head.block;
    // Links the chain from the plane's copy of the head, since that copy is where the lookup
    // starts; setting next on `head.block` after the copy would have no effect on it.
    context->planes[0].bandBlock.next = &second.block;

    EXPECT_EQ(&BandBlockFor(*context, 0, 0), &context->planes[0].bandBlock);
    // With two blocks, 3 mod 2 is 1, the second block, and 4 mod 2 is 0, back at the head.
    EXPECT_EQ(&BandBlockFor(*context, 0, 3), &second.block);
    EXPECT_EQ(&BandBlockFor(*context, 0, 4), &context->planes[0].bandBlock);

    context->planes[0].committed = kInitialLinePosition;
    context->planes[0].committed.bandIndex = 3;
    context->planes[0].committed.lineInBand = 0;
    context->planes[0].current = BlankLine();
    context->planes[0].current.lineInBand = 2;
    AppendLineToBand(*context);
    EXPECT_EQ(Body(second.block), (Bytes{0x80, 0x80}));
    EXPECT_EQ(BodyBytes(context->planes[0].bandBlock), 0);
}

TEST(AppendBlankRecords, AppendsCountBytesAndIgnoresNonPositiveCounts) {
    // Room for exactly three one-byte records besides the 5 extra bytes, so the calls with 0 and
    // -4 must leave the cursor where it was for the last call to fit.
    BandBlockFixture band(5 + 3);
    AppendBlankRecords(band.block, 0);
    AppendBlankRecords(band.block, -4);
    EXPECT_EQ(BodyBytes(band.block), 0);
    AppendBlankRecords(band.block, 3);
    EXPECT_EQ(Body(band.block), (Bytes{0x80, 0x80, 0x80}));
    EXPECT_EQ(HeaderLength(band.block), 3);
}

// A random line of `width` bytes with first non-zero byte F and last L:
// zeros before F, runs and literals between, garbage after L.
Bytes RandomLine(std::mt19937& random, int width, int first, int last) {
    Bytes line(static_cast<std::size_t>(width), 0);
    for (int i = first; i <= last;) {
        // About a third of the pieces may be up to 200 bytes long, past the 128-byte limit of one
        // group; the others are 1 to 3 bytes, which mixes literals with short runs. Only four
        // values are drawn, so neighbouring pieces can merge and zeros also occur inside the span.
        const int length = 1 + static_cast<int>(random() % (random() % 3 == 0 ? 200 : 3));
        const auto value = static_cast<unsigned char>(random() % 4);
        for (int k = 0; k < length && i <= last; ++k) line[static_cast<std::size_t>(i++)] = value;
    }
    // The pieces may have put zeros at the ends, yet first and last must be non-zero for the
    // position to be true. When both are the same byte, the second write wins and it holds 0x12.
    line[static_cast<std::size_t>(first)] = 0x21;
    line[static_cast<std::size_t>(last)] = 0x12;
    for (int i = last + 1; i < width; ++i) line[static_cast<std::size_t>(i)] = static_cast<unsigned char>(random());
    return line;
}

// Random sequences of blank records and lines in one block, sized to the
// sum of the bounds: the header length equals the body after every append,
// every record fits its bound, and the body decodes record by record back to
// the lines.
TEST(AppendLineRecord, RandomSequencesKeepHeaderAndBoundAndDecode) {
    constexpr uint32_t kSeed = 4242u;
    std::mt19937 random(kSeed);
    const std::vector<const KernelSet*> rows = fixtures::KernelRows();
    for (int sequence = 0; sequence < 2000; ++sequence) {
        // The sequences take turns through the kernel rows, so each row gets its share of the 2000
        // without repeating every sequence for each.
        const KernelSet& kernels = *rows[static_cast<std::size_t>(sequence) % rows.size()];
        SCOPED_TRACE(testing::Message() << "seed " << kSeed << " sequence " << sequence << ", " << kernels.name
                                        << " kernels");
        const int width = 1 + static_cast<int>(random() % 400);
        struct Step {
            int pads;
            LinePosition position;
            Bytes line;
        };
        std::vector<Step> steps(16);
        int32_t capacity = 5;
        for (Step& step : steps) {
            step.pads = static_cast<int>(random() % 3);
            if (random() % 4 == 0) {
                step.position = BlankLine();
            } else {
                const int first = static_cast<int>(random() % static_cast<unsigned>(width));
                const int last = first + static_cast<int>(random() % static_cast<unsigned>(width - first));
                step.position = DataLine(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
                step.line = RandomLine(random, width, first, last);
            }
            // A pad costs one byte, its 0x80. The sum must cover all steps before the block is
            // made, because the whole sequence goes into a single block.
            capacity += step.pads + LineRecordBound(step.position);
        }

        BandBlockFixture band(capacity);
        std::vector<Bytes> expected;
        for (Step& step : steps) {
            AppendBlankRecords(band.block, step.pads);
            expected.insert(expected.end(), static_cast<std::size_t>(step.pads), Bytes{});
            GuardedBytes line(step.line);
            // Taken after the pads are appended, so the difference below measures the line's
            // record alone against its bound.
            const unsigned char* before = band.block.cursor;
            AppendLineRecord(step.position, band.block, step.line.empty() ? nullptr : line.data(), kernels);
            ASSERT_LE(band.block.cursor - before, LineRecordBound(step.position));
            ASSERT_EQ(HeaderLength(band.block), BodyBytes(band.block));
            expected.push_back(Decoded(step.line, step.position));
        }

        const Bytes body = Body(band.block);
        std::size_t offset = 0;
        for (const Bytes& want : expected) {
            Bytes decoded;
            const decoder::DecodeResult result = decoder::DecodeLineRecord(body.data(), body.size(), offset, decoded);
            ASSERT_TRUE(result.ok) << result.error;
            ASSERT_EQ(decoded, want) << "record at offset " << offset;
            // Records carry no index, so the next one is found only by adding what the decoder
            // consumed. Ending exactly at the body's size shows that nothing follows the last
            // expected record.
            offset += result.consumed;
        }
        EXPECT_EQ(offset, body.size());
    }
}

// The widest spans: a 32,767-byte span at its coder worst case, and the
// longest zero prefix; both fit their bound and decode back.
TEST(AppendLineRecord, WidestLines) {
    Bytes worst;
    for (int i = 0; i < 126; ++i) worst.push_back(static_cast<unsigned char>(1 + i));
    while (worst.size() < 32767) {
        // The size grows by 2 per pair, so its remainder modulo 7 always changes and neighbouring
        // pairs never merge into a longer run. The 126 distinct bytes, 16,320 pairs and one
        // cut-off byte make exactly 32,767.
        const auto value = static_cast<unsigned char>(0x90 + worst.size() % 7);
        worst.push_back(value);
        if (worst.size() < 32767) worst.push_back(value);
    }
    Bytes shifted(1, 0);
    shifted.insert(shifted.end(), worst.begin(), worst.end());
    // 32,767 leading zeros split into 255 runs of 128 and one of 127: 256 groups of two bytes,
    // then 0x00 0x11 0x80, 515 bytes in all.
    Bytes lastOnly(32768, 0);
    lastOnly[32767] = 0x11;

    const struct {
        const char* name;
        Bytes line;
        LinePosition position;
    } cases[] = {
        {"span of 32,767 bytes from byte 0", worst, DataLine(0, 32766)},
        {"span of 32,767 bytes from byte 1", shifted, DataLine(1, 32767)},
        {"only byte 32,767", lastOnly, DataLine(32767, 32767)},
    };
    for (const KernelSet* kernels : fixtures::KernelRows())
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << kernels->name << " kernels");
        GuardedBytes line(c.line);
        BandBlockFixture band(5 + LineRecordBound(c.position));
        AppendLineRecord(c.position, band.block, line.data(), *kernels);
        EXPECT_EQ(HeaderLength(band.block), BodyBytes(band.block));
        const Bytes body = Body(band.block);
        Bytes decoded;
        const decoder::DecodeResult result = decoder::DecodeLineRecord(body.data(), body.size(), 0, decoded);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.consumed, body.size());
        // Every case here ends at its lastByte, so the decoded bytes must equal the whole line
        // with nothing cut off.
        EXPECT_EQ(decoded, c.line);
    }
}

// The worst record over a byte range is the worst LineRecordBound of any span
// in it: checked against every span of ranges up to 700 bytes placed across
// the 128-byte prefix steps, so a line refused for its counts alone is never
// one whose record would have fitted.
TEST(RangeRecordBound, IsTheWorstSpanOfTheRange) {
    // The range is half open, low up to but excluding end. An empty or reversed one can hold only
    // a blank line, whose record is the single 0x80.
    EXPECT_EQ(RangeRecordBound({0, 0}), 1);
    EXPECT_EQ(RangeRecordBound({5, 3}), 1);
    // A prefix of 128 zeros takes 2 bytes but 129 take 4, so a later start can cost more in prefix
    // than it saves in data. The low values sit on both sides of these steps.
    for (int32_t low : {0, 1, 2, 126, 127, 128, 129, 255, 256, 257, 1000}) {
        for (int32_t length = 1; length <= 700; ++length) {
            const int32_t end = low + length;
            int32_t worst = 0;
            for (int32_t first = low; first < end; ++first) {
                // Each first byte is paired with the shortest span, itself alone, and with the
                // longest, up to the end of the range.
                for (int32_t last : {first, end - 1}) {
                    LinePosition position = DataLine(0, 0);
                    position.firstByte = static_cast<uint32_t>(first);
                    position.lastByte = static_cast<uint32_t>(last);
                    worst = std::max(worst, LineRecordBound(position));
                }
            }
            ASSERT_EQ(RangeRecordBound({low, end}), worst) << "range " << low << ".." << end;
        }
    }
}

}  // namespace
}  // namespace inkband
