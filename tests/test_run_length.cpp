// Proves that the coder produces the exact groups its rules ask for (literal
// growth, pairs, runs over 128), that its output decodes back to the input,
// never uses 0x80 as a control byte and never exceeds n + ceil(n / 126), that
// the coder of every row of the kernel table gives the plain row's bytes for
// every input, reading and writing nothing outside its buffers, and that the
// decoder these checks rely on names the offset of malformed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "decoder/run_length_decoder.h"
#include "encode/kernel_table.h"
#include "encode/run_length.h"
#include "support/encode_fixtures.h"

namespace inkband {
namespace {

using Bytes = std::vector<unsigned char>;
using fixtures::GuardedBytes;
using fixtures::ToHex;

// Codes `input` into a buffer of exactly EncodedBound(n) bytes; both end at
// a guard page.
Bytes Encode(const Bytes& input) {
    const auto n = static_cast<uint16_t>(input.size());
    const GuardedBytes guardedInput(input);
    GuardedBytes output(static_cast<std::size_t>(EncodedBound(n)));
    const uint16_t written = EncodeRuns(output.data(), guardedInput.data(), n);
    Bytes bytes = output.Bytes();
    bytes.resize(written);
    return bytes;
}

// Decodes every group; fails on a malformed group (0x80 as a control byte
// included).
::testing::AssertionResult DecodesTo(const Bytes& coded, const Bytes& input) {
    Bytes decoded;
    const decoder::DecodeResult result = decoder::DecodeGroups(coded.data(), coded.size(), 0, decoded);
    if (!result.ok) return ::testing::AssertionFailure() << result.error << " in " << ToHex(coded);
    if (decoded != input) return ::testing::AssertionFailure() << "decodes to " << ToHex(decoded);
    return ::testing::AssertionSuccess();
}

Bytes Repeated(std::size_t length, unsigned char value) { return Bytes(length, value); }

// `length` bytes, no two neighbours equal: 0, 1, 2, ... 127, 0, 1, ...
Bytes Distinct(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i % 128);
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Control(unsigned char control) { return Bytes{control}; }

// `count` pairs of equal bytes, values first, first + 1, ...
Bytes Pairs(std::size_t count, unsigned char first) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<unsigned char>(first + i);
        bytes.push_back(value);
        bytes.push_back(value);
    }
    return bytes;
}

struct CoderCase {
    const char* name;
    Bytes input;
    Bytes output;
};

TEST(EncodeRuns, WorkedCases) {
    const Bytes aabb = {0xAA, 0xAA, 0xBB};
    const CoderCase cases[] = {
        {"empty input", {}, {}},
        {"single byte opens a literal", {0x42}, {0x00, 0x42}},
        {"mixed runs", {0x05, 0x05, 0x05, 0x07, 0x08, 0x08, 0x09, 0x00, 0x00, 0x00, 0x00},
         {0xFE, 0x05, 0x03, 0x07, 0x08, 0x08, 0x09, 0xFD, 0x00}},
        {"pair without a literal is a repeat", {0x02, 0x02, 0x03}, {0xFF, 0x02, 0x00, 0x03}},
        {"pair joins an open literal", {0x01, 0x02, 0x02, 0x03}, {0x03, 0x01, 0x02, 0x02, 0x03}},
        {"run of three closes the literal", {0x01, 0x02, 0x02, 0x02, 0x03}, {0x00, 0x01, 0xFE, 0x02, 0x00, 0x03}},
        {"run of 128", Repeated(128, 0x07), {0x81, 0x07}},
        {"run of 129 leaves a one-byte literal", Repeated(129, 0x07), {0x81, 0x07, 0x00, 0x07}},
        {"run of 130", Repeated(130, 0x07), {0x81, 0x07, 0xFF, 0x07}},
        {"run of 256", Repeated(256, 0x09), {0x81, 0x09, 0x81, 0x09}},
        {"run of 257", Repeated(257, 0x09), {0x81, 0x09, 0x81, 0x09, 0x00, 0x09}},
        {"run remainder literal grows", Repeated(129, 0x07) + Bytes{0x01, 0x02, 0x02},
         {0x81, 0x07, 0x03, 0x07, 0x01, 0x02, 0x02}},
        {"128 different bytes: one closed literal", Distinct(128), Control(0x7F) + Distinct(128)},
        {"a 129th byte opens a new literal", Distinct(128) + Bytes{0xC8},
         Control(0x7F) + Distinct(128) + Bytes{0x00, 0xC8}},
        {"125 + pair + single fill a literal to 128", Distinct(125) + aabb, Control(0x7F) + Distinct(125) + aabb},
        {"126 + pair: the pair opens a new literal", Distinct(126) + aabb,
         Control(0x7D) + Distinct(126) + Control(0x02) + aabb},
        {"127 + pair: the pair opens a new literal", Distinct(127) + aabb,
         Control(0x7E) + Distinct(127) + Control(0x02) + aabb},
        {"128 + pair: the pair is a repeat", Distinct(128) + aabb,
         Control(0x7F) + Distinct(128) + Bytes{0xFF, 0xAA, 0x00, 0xBB}},
        {"63 pairs grow a literal to 127, a single closes it at 128", Bytes{0x01} + Pairs(63, 0x10) + Bytes{0xEE, 0xEF},
         Control(0x7F) + Bytes{0x01} + Pairs(63, 0x10) + Bytes{0xEE, 0x00, 0xEF}},
    };
    for (const CoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes coded = Encode(c.input);
        EXPECT_EQ(ToHex(coded), ToHex(c.output));
        EXPECT_TRUE(DecodesTo(coded, c.input));
    }
}

// Checks the three properties every output must have; returns the coded size.
std::size_t CheckProperties(const Bytes& input) {
    const Bytes coded = Encode(input);
    EXPECT_TRUE(DecodesTo(coded, input)) << "input " << ToHex(input);
    EXPECT_LE(static_cast<int32_t>(coded.size()), EncodedBound(static_cast<int32_t>(input.size())));
    return coded.size();
}

// Runs of every length 1..300, alone and after literals of the lengths where
// the literal rules change (1, 2, 125..128), and followed by a single byte.
TEST(EncodeRuns, RunsOfEveryLengthInEveryLiteralState) {
    for (std::size_t run = 1; run <= 300; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        const std::size_t alone = CheckProperties(Repeated(run, 0xA5));
        // Alone: 128-byte repeat groups, then a remainder group of two bytes.
        EXPECT_EQ(alone, 2 * ((run + 127) / 128));
        for (std::size_t literal : {1u, 2u, 125u, 126u, 127u, 128u}) {
            CheckProperties(Distinct(literal) + Repeated(run, 0xA5));
            CheckProperties(Distinct(literal) + Repeated(run, 0xA5) + Bytes{0x5A});
        }
    }
}

// Literals of every length: one control byte per 128 bytes or part of them.
TEST(EncodeRuns, LiteralsOfEveryLength) {
    for (std::size_t length = 1; length <= 300; ++length) {
        SCOPED_TRACE(testing::Message() << "literal " << length);
        EXPECT_EQ(CheckProperties(Distinct(length)), length + (length + 127) / 128);
    }
}

// Pairs alone are repeat groups of two and cost nothing; after a single byte
// they join its literal, and a literal of 126 bytes followed by pairs forever
// reaches the bound n + n / 126 exactly.
TEST(EncodeRuns, AlternatingPairs) {
    for (std::size_t pairs = 1; pairs <= 150; ++pairs) {
        SCOPED_TRACE(testing::Message() << pairs << " pairs");
        const Bytes alone = Encode(Pairs(pairs, 0x01));
        ASSERT_EQ(alone.size(), 2 * pairs);
        for (std::size_t i = 0; i < pairs; ++i) ASSERT_EQ(alone[2 * i], 0xFF);
        CheckProperties(Bytes{0xF0} + Pairs(pairs, 0x01));
        CheckProperties(Bytes{0xF0} + Pairs(pairs, 0x01) + Bytes{0xF1});
    }
    for (std::size_t literals = 1; literals <= 260; literals += literals < 4 ? 1 : 64) {
        // 126 singles, then 63 pairs per further literal of 126 bytes.
        Bytes input = Distinct(126);
        for (std::size_t i = 1; i < literals; ++i) input = input + Pairs(63, static_cast<unsigned char>(0x80 + (i % 2)));
        SCOPED_TRACE(testing::Message() << input.size() << " bytes");
        EXPECT_EQ(static_cast<int32_t>(CheckProperties(input)), EncodedBound(static_cast<int32_t>(input.size())));
    }
}

// The largest input, at its worst case, fills its bound and no more.
TEST(EncodeRuns, LargestInput) {
    Bytes input = Distinct(126);
    while (input.size() + 126 <= static_cast<std::size_t>(kMaxRunInput)) input = input + Pairs(63, 0x90);
    input = input + Distinct(static_cast<std::size_t>(kMaxRunInput) - input.size());
    ASSERT_EQ(input.size(), static_cast<std::size_t>(kMaxRunInput));
    CheckProperties(input);
    EXPECT_EQ(CheckProperties(Repeated(static_cast<std::size_t>(kMaxRunInput), 0x00)), 2 * 256u);
}

// A million small random inputs over small alphabets, so that runs, pairs
// and literals of every kind meet. Seed fixed; a failure names its input.
TEST(EncodeRuns, MillionRandomInputsRoundTrip) {
    constexpr uint32_t kSeed = 0x1A2B3C4Du;
    std::mt19937 random(kSeed);
    Bytes input;
    Bytes decoded;
    for (int trial = 0; trial < 1000000; ++trial) {
        const std::size_t length = random() % 41;
        const unsigned alphabet = 1 + random() % 4;
        input.resize(length);
        for (unsigned char& byte : input) byte = static_cast<unsigned char>(0x7E + random() % alphabet);
        const GuardedBytes guardedInput(input);
        GuardedBytes coded(static_cast<std::size_t>(EncodedBound(static_cast<int32_t>(length))));
        const uint16_t written = EncodeRuns(coded.data(), guardedInput.data(), static_cast<uint16_t>(length));
        ASSERT_LE(static_cast<int32_t>(written), EncodedBound(static_cast<int32_t>(length)))
            << "seed " << kSeed << " trial " << trial << " input " << ToHex(input);
        decoded.clear();
        const decoder::DecodeResult result = decoder::DecodeGroups(coded.data(), written, 0, decoded);
        ASSERT_TRUE(result.ok && decoded == input)
            << "seed " << kSeed << " trial " << trial << " input " << ToHex(input) << ": " << result.error;
    }
}

// Longer random inputs built from runs of random length 1..300.
TEST(EncodeRuns, RandomRunStructuredInputsRoundTrip) {
    constexpr uint32_t kSeed = 77u;
    std::mt19937 random(kSeed);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes input;
        const int runs = 1 + static_cast<int>(random() % 12);
        for (int r = 0; r < runs; ++r) {
            const std::size_t length = random() % 4 == 0 ? 1 + random() % 300 : 1 + random() % 3;
            input = input + Repeated(length, static_cast<unsigned char>(random() % 3));
        }
        SCOPED_TRACE(testing::Message() << "seed " << kSeed << " trial " << trial);
        CheckProperties(input);
        if (HasFailure()) return;
    }
}

// ------------------------------------------------- fast against plain --

// The coders to compare with the plain row's: each other one of the rows
// this processor runs, once.
std::vector<const KernelSet*> FastCoders() {
    std::vector<const KernelSet*> rows = fixtures::RowsWithDistinct(&KernelSet::encodeRuns);
    rows.erase(rows.begin());  // the plain row
    return rows;
}

// Codes `input` with every fast coder and the plain one, each reading from a
// buffer that ends (or, placed the other way, starts) at a guard page and
// writing into one of exactly EncodedBound bytes that ends at one; true when
// the bytes agree.
::testing::AssertionResult FastMatchesPlain(const Bytes& input, fixtures::Guard guard = fixtures::Guard::kAfter) {
    const auto n = static_cast<uint16_t>(input.size());
    const GuardedBytes guardedInput(input, guard);
    const auto bound = static_cast<std::size_t>(EncodedBound(n));
    GuardedBytes plain(bound);
    const uint16_t plainBytes = kPlainKernels.encodeRuns(plain.data(), guardedInput.data(), n);
    static const std::vector<const KernelSet*> coders = FastCoders();
    for (const KernelSet* row : coders) {
        GuardedBytes fast(bound);
        const uint16_t fastBytes = row->encodeRuns(fast.data(), guardedInput.data(), n);
        if (fastBytes == plainBytes && std::equal(fast.data(), fast.data() + fastBytes, plain.data())) continue;
        Bytes fastOut(fast.data(), fast.data() + fastBytes);
        Bytes plainOut(plain.data(), plain.data() + plainBytes);
        return ::testing::AssertionFailure() << row->name << " coder, input " << ToHex(input) << "\n fast  "
                                             << ToHex(fastOut) << "\n plain " << ToHex(plainOut);
    }
    return ::testing::AssertionSuccess();
}

// Inputs of every length 0..300 (every remainder of the vector widths)
// from patterns that make every kind of group: noise over alphabets of 1
// to 256 values, pairs, runs of three, alternating singles and pairs.
TEST(EncodeRunsFast, EveryLengthAndPatternMatchesPlain) {
    std::mt19937 random(31337u);
    for (std::size_t length = 0; length <= 300; ++length) {
        for (unsigned alphabet : {1u, 2u, 3u, 4u, 16u, 256u}) {
            for (int trial = 0; trial < 6; ++trial) {
                Bytes input(length);
                for (unsigned char& byte : input) byte = static_cast<unsigned char>(random() % alphabet);
                ASSERT_TRUE(FastMatchesPlain(input)) << "length " << length;
            }
        }
        for (std::size_t period : {1u, 2u, 3u, 4u, 5u, 7u}) {
            // Runs of `period` equal bytes, neighbours differing.
            Bytes input(length);
            for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<unsigned char>((i / period) % 7);
            ASSERT_TRUE(FastMatchesPlain(input)) << "length " << length << " period " << period;
            ASSERT_TRUE(FastMatchesPlain(input, fixtures::Guard::kBefore)) << "length " << length;
        }
        // Single, pair, single, pair ...: literals that pairs keep open.
        Bytes mixed;
        for (std::size_t i = 0; mixed.size() < length; ++i) {
            mixed.push_back(static_cast<unsigned char>(2 * i));
            if (i % 2 == 1 && mixed.size() < length) mixed.push_back(static_cast<unsigned char>(2 * i));
        }
        ASSERT_TRUE(FastMatchesPlain(mixed)) << "length " << length;
    }
}

// A literal made of singles and pairs up to the lengths where its rules
// change, then a run of every length 1..5 and 126..130 and 254..258 that
// starts or ends there, and more bytes after it.
TEST(EncodeRunsFast, RunsAndLiteralsEndingAtTheBoundaries) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 5; ++n) lengths.push_back(n);
    for (std::size_t n = 124; n <= 131; ++n) lengths.push_back(n);
    for (std::size_t n = 252; n <= 259; ++n) lengths.push_back(n);
    for (std::size_t literal = 0; literal <= 260; ++literal) {
        for (int pairEvery : {0, 2, 3}) {
            // `literal` bytes of singles (and, every few, a pair), no triple.
            Bytes prefix;
            for (std::size_t i = 0; prefix.size() < literal; ++i) {
                const auto value = static_cast<unsigned char>(1 + i % 100);
                prefix.push_back(value);
                if (pairEvery > 0 && i % static_cast<std::size_t>(pairEvery) == 0 && prefix.size() < literal) {
                    prefix.push_back(value);
                }
            }
            for (std::size_t run : lengths) {
                const Bytes input = prefix + Repeated(run, 0xEE) + Bytes{0x11, 0x22, 0x22, 0x33};
                ASSERT_TRUE(FastMatchesPlain(input)) << "literal " << literal << " run " << run;
                ASSERT_TRUE(FastMatchesPlain(prefix + Repeated(run, 0xEE))) << "literal " << literal << " run " << run;
            }
        }
    }
}

// A stretch, a run, then a stretch of leading pairs and a run, the second
// stretch starting at every distance from the input's end: the vector coder
// must not read past the input however many pairs it loads at once.
TEST(EncodeRunsFast, PairStretchesNearTheEndOfTheInput) {
    for (std::size_t lead = 0; lead <= 8; ++lead) {
        for (std::size_t run = 3; run <= 6; ++run) {
            for (std::size_t pairs = 0; pairs <= 17; ++pairs) {
                for (std::size_t tail = 0; tail <= 70; ++tail) {
                    Bytes input;
                    for (std::size_t i = 0; i < lead; ++i) input.push_back(static_cast<unsigned char>(i));
                    input.insert(input.end(), run, 0xEE);
                    for (std::size_t i = 0; i < pairs; ++i) input.insert(input.end(), 2, static_cast<unsigned char>(0x90 + i));
                    input.push_back(0xC1);
                    input.insert(input.end(), 3, 0xDD);
                    for (std::size_t i = 0; i < tail; ++i) input.push_back(static_cast<unsigned char>(i));
                    ASSERT_TRUE(FastMatchesPlain(input)) << lead << " " << run << " " << pairs << " " << tail;
                }
            }
        }
    }
}

// Buffers for many inputs in turn without mapping each: an input of n
// bytes is copied to the end of a guarded arena, so it still ends at the
// guard page, and each coder writes into the last EncodedBound(n) bytes of
// an arena of its own.
struct GuardedArenas {
    static constexpr std::size_t kBytes = 4096;
    GuardedBytes input{kBytes}, fast{kBytes}, plain{kBytes};

    const std::vector<const KernelSet*> coders = FastCoders();

    ::testing::AssertionResult Check(const Bytes& bytes) {
        const auto n = static_cast<uint16_t>(bytes.size());
        unsigned char* in = input.data() + kBytes - bytes.size();
        std::copy(bytes.begin(), bytes.end(), in);
        const auto bound = static_cast<std::size_t>(EncodedBound(n));
        unsigned char* fastOut = fast.data() + kBytes - bound;
        unsigned char* plainOut = plain.data() + kBytes - bound;
        const uint16_t plainBytes = kPlainKernels.encodeRuns(plainOut, in, n);
        for (const KernelSet* row : coders) {
            const uint16_t fastBytes = row->encodeRuns(fastOut, in, n);
            if (fastBytes == plainBytes && std::equal(fastOut, fastOut + fastBytes, plainOut)) continue;
            return ::testing::AssertionFailure() << row->name << " coder, input " << ToHex(bytes) << "\n fast  "
                                                 << ToHex(Bytes(fastOut, fastOut + fastBytes)) << "\n plain "
                                                 << ToHex(Bytes(plainOut, plainOut + plainBytes));
        }
        return ::testing::AssertionSuccess();
    }
};

// A million random inputs of random runs (mostly 1 to 3 bytes, some up to
// 300) over small and large alphabets, lengths up to about 600 bytes.
TEST(EncodeRunsFast, MillionsOfRandomRunsMatchPlain) {
    constexpr uint32_t kSeed = 0x5EEDu;
    std::mt19937 random(kSeed);
    GuardedArenas arenas;
    Bytes input;
    for (int trial = 0; trial < 1000000; ++trial) {
        input.clear();
        const std::size_t target = random() % 8 == 0 ? random() % 600 : random() % 70;
        // Small alphabets make runs of every kind; a large one long literals.
        const auto alphabet = static_cast<unsigned>(random() % 4 == 0 ? 256 : 2 + random() % 6);
        // Runs of three or more: none (stretches of literals), some, many.
        const auto longRuns = static_cast<unsigned>(random() % 3);
        while (input.size() < target) {
            const auto kind = static_cast<unsigned>(random() % 16);
            std::size_t run = kind < 9 ? 1 : 2;
            if (longRuns > 0 && kind >= 16 - 2 * longRuns) run = kind % 2 == 0 ? 3 : 1 + random() % 300;
            input.insert(input.end(), run, static_cast<unsigned char>(random() % alphabet));
        }
        ASSERT_TRUE(arenas.Check(input)) << "seed " << kSeed << " trial " << trial;
    }
}

// Lines of up to 32,767 bytes: noise, long runs, and the worst case of
// literals held open by pairs.
TEST(EncodeRunsFast, LongestLinesMatchPlain) {
    std::mt19937 random(4242u);
    for (std::size_t length : {1000u, 4095u, 16384u, 32767u}) {
        Bytes noise(length), runs, pairs = Distinct(126);
        for (unsigned char& byte : noise) byte = static_cast<unsigned char>(random());
        while (runs.size() < length) runs.insert(runs.end(), 1 + random() % 400, static_cast<unsigned char>(random() % 3));
        runs.resize(length);
        while (pairs.size() + 126 <= length) pairs = pairs + Pairs(63, static_cast<unsigned char>(0x90 + pairs.size() % 5));
        pairs.resize(length, 0x77);
        for (const Bytes* input : {&noise, &runs, &pairs}) {
            ASSERT_TRUE(FastMatchesPlain(*input)) << "length " << length;
            ASSERT_TRUE(FastMatchesPlain(*input, fixtures::Guard::kBefore)) << "length " << length;
        }
    }
}

// The decoder the properties above rely on: it takes well-formed groups and
// records apart and names the offset of every malformed one.
TEST(RunLengthDecoder, DecodesRecordsAndReportsMalformedInput) {
    const struct {
        const char* name;
        bool record;  // DecodeLineRecord, else DecodeGroups
        Bytes input;
        std::size_t offset;
        bool ok;
        std::size_t consumed;  // when ok
        std::size_t errorOffset;  // when not ok
        Bytes decoded;
    } cases[] = {
        {"groups", false, {0xFE, 0x05, 0x01, 0x07, 0x08}, 0, true, 5, 0, {0x05, 0x05, 0x05, 0x07, 0x08}},
        {"literal running past the end", false, {0x00, 0x11, 0x02, 0xAA, 0xBB}, 0, false, 0, 2, {}},
        {"repeat without its byte", false, {0x00, 0x11, 0xFE}, 0, false, 0, 2, {}},
        {"0x80 in a control position", false, {0x00, 0x11, 0x80, 0x00}, 0, false, 0, 2, {}},
        {"blank record", true, {0x80, 0x00}, 0, true, 1, 0, {}},
        {"record from an offset", true, {0x80, 0xFE, 0x00, 0x00, 0x11, 0x80, 0x80}, 1, true, 5, 0, {0, 0, 0, 0x11}},
        {"record without terminator", true, {0x80, 0x00, 0x11}, 1, false, 0, 3, {}},
        {"record with a group past the end", true, {0x05, 0x01}, 0, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes decoded;
        const decoder::DecodeResult result =
            c.record ? decoder::DecodeLineRecord(c.input.data(), c.input.size(), c.offset, decoded)
                     : decoder::DecodeGroups(c.input.data(), c.input.size(), c.offset, decoded);
        ASSERT_EQ(result.ok, c.ok) << result.error;
        if (c.ok) {
            EXPECT_EQ(result.consumed, c.consumed);
            EXPECT_EQ(decoded, c.decoded);
        } else {
            EXPECT_EQ(result.errorOffset, c.errorOffset);
            EXPECT_FALSE(result.error.empty());
        }
    }
}

}  // namespace
}  // namespace inkband
