// The stream decoder is the independent check of every job: it must accept
// what the wire format allows and name the first broken rule, with its byte
// offset, in everything else.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "support/stream_bytes.h"

namespace inkband::test {
namespace {

const Bytes kSetK{0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B};
const Bytes kSetCmyk{0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'};
const Bytes kBlank7(7, 0x80);

TEST(StreamDecoder, RebuildsPlanesAcrossSkipsAndBands) {
    // Band 0: K line 1 = 00 00 AB (prefix, literal); skip 2; band 3: line 24
    // = 7 repeats of 05.
    const Bytes stream =
        Cat({kHeader8, kSetK, Band(Cat({{0x80, 0x00, 0x00, 0x00, 0xAB, 0x80}, Bytes(6, 0x80)})),
             {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02}, Band(Cat({{0xFA, 0x05, 0x80}, kBlank7}))});
    const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const auto& k = decoded.pages[0].planes.at('K');
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k.at(1), (Bytes{0x00, 0xAB}));
    EXPECT_EQ(k.at(24), Bytes(7, 0x05));
    EXPECT_EQ(decoded.stats.bandsSent, 2);
    EXPECT_EQ(decoded.stats.bandsSkipped, 2);
}

TEST(StreamDecoder, PageStartsRestartTheRaster) {
    const Bytes page = Cat({kHeader8, kSetK, Band(Cat({{0x00, 0x11, 0x80}, kBlank7}))});
    const Bytes stream = Cat({page, page});
    const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size(), {0, page.size()});
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 2u);
    EXPECT_EQ(decoded.pages[1].planes.at('K').at(0), Bytes{0x11});
}

TEST(StreamDecoder, NamesTheFirstBrokenRule) {
    struct Case {
        const char* rule;
        Bytes stream;
        std::size_t offset;
        const char* words;
    };
    const Case cases[] = {
        {"band before a job header", Cat({kSetK, Band(Cat({{0x80}, kBlank7}))}), 6, "before any job header"},
        {"band before a plane set", Cat({kHeader8, Band(Cat({{0x80}, kBlank7}))}), 12, "before any plane set"},
        {"band height 12", {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x0C}, 11, "band height"},
        {"too few records", Cat({kHeader8, kSetK, Band(Bytes(7, 0x80))}), 18, "7 records"},
        {"too many records", Cat({kHeader8, kSetK, Band(Bytes(9, 0x80))}), 31, "more than 8"},
        {"length past the stream", Cat({kHeader8, kSetK, {0x1B, 0x28, 0x46, 0x09, 0x00, 0x80}}), 18, "past the stream"},
        {"record without terminator", Cat({kHeader8, kSetK, Band(Cat({kBlank7, {0x00, 0x11}}))}), 32, "terminator"},
        {"group past the body", Cat({kHeader8, kSetK, Band(Cat({kBlank7, {0x05, 0x11, 0x80}}))}), 30, "literal"},
        {"illegal plane set", Cat({kHeader8, {0x1B, 0x28, 0x4C, 0x02, 0x00, 'k', 'K'}}), 12, "not a legal one"},
        {"skip of 0", Cat({kHeader8, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00}}), 12, "skip of 0"},
        {"skip of 32768", Cat({kHeader8, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x80, 0x00}}), 12, "skip of 32768"},
        {"command inside a band", Cat({kHeader8, kSetCmyk, Band(Cat({{0x80}, kBlank7})), kSetK}), 34, "inside a band"},
        {"stream ends inside a band", Cat({kHeader8, kSetCmyk, Band({})}), 26, "ends inside"},
        {"stray byte", Cat({kHeader8, {0x42}}), 12, "where a command"},
        {"unknown command", Cat({kHeader8, {0x1B, 0x28, 0x51, 0x00, 0x00}}), 12, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const decoder::StreamDecode decoded = decoder::DecodeStream(c.stream.data(), c.stream.size());
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.errorOffset, c.offset) << decoded.error;
        EXPECT_NE(decoded.error.find(c.words), std::string::npos) << decoded.error;
    }
}

TEST(StreamDecoder, EmptyBandCommandsAndFormFeedsAreLegal) {
    const Bytes stream = Cat({kHeader8, kSetCmyk, Band({}), Band({}), Band({}), Band(Cat({{0x00, 0x01, 0x80}, kBlank7})),
                              kHeader8, {0x0C}});
    const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.stats.formFeeds, 1);
    EXPECT_EQ(decoded.pages[0].planes.at('K').at(0), Bytes{0x01});
}

}  // namespace
}  // namespace inkband::test
