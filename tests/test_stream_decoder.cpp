// The stream decoder is the independent check of every job: it must accept
// what the wire format allows and name the first broken rule, with its byte
// offset, in everything else.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "kit/settings.h"
#include "support/job_runner.h"
#include "support/page_model.h"
#include "support/stream_bytes.h"

namespace inkband::test {
namespace {

// A command is ESC, an opening bracket, a letter, a two-byte length with the low byte first, then
// that many payload bytes. This one sets the single plane K and takes 6 bytes; kSetCmyk takes 9.
// The expected offsets in the tests below are sums of such sizes, so changing a constant shifts
// them.
const Bytes kSetK{0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B};
const Bytes kSetCmyk{0x1B, 0x28, 0x4C, 0x04, 0x00, 'C', 'M', 'Y', 'K'};
// Each 0x80 ends a line record, so a lone one is a blank line. Seven of them plus one record with
// data make the 8 records that a band of height 8 must hold.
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
    // The page is 12 + 6 + 5 + 10 = 33 bytes, so the second one starts at 33. Listing start 0 as
    // well adds no extra page.
    const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size(), {0, page.size()});
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 2u);
    EXPECT_EQ(decoded.pages[1].planes.at('K').at(0), Bytes{0x11});
}

// Each stream breaks one rule. The offset may name the start of a command, a payload byte or a
// single record, depending on the rule. For "too many records", 18 bytes of setup, 5 of band
// header and 8 records put the ninth record at 31. For "group past the body", the control byte
// 0x05 at 30 announces 6 literal bytes where 2 are left.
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
        // Only a fragment of the message is matched, so its wording can change around these words;
        // the offset is checked exactly.
        EXPECT_NE(decoded.error.find(c.words), std::string::npos) << decoded.error;
    }
}

// An empty band body stands for a plane that is blank throughout the band, so C, M and Y need no
// records here while K carries the data. The band is complete after its fourth command, which is
// why a job header and a form feed may follow.
TEST(StreamDecoder, EmptyBandCommandsAndFormFeedsAreLegal) {
    const Bytes stream = Cat({kHeader8, kSetCmyk, Band({}), Band({}), Band({}), Band(Cat({{0x00, 0x01, 0x80}, kBlank7})),
                              kHeader8, {0x0C}});
    const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.stats.formFeeds, 1);
    EXPECT_EQ(decoded.pages[0].planes.at('K').at(0), Bytes{0x01});
}

// What a listener hears, written down in order, so that two decodes can be
// compared event for event.
struct EventLog : decoder::StreamListener {
    std::vector<std::string> events;
    void OnPageStart(std::size_t page, uint64_t offset) override { Add("page", page, offset); }
    void OnJobHeader(uint64_t offset, int linesPerBand) override { Add("header", offset, static_cast<uint64_t>(linesPerBand)); }
    // Only the number of letters is logged, so two sets of equal size at the same offset look
    // alike in the log.
    void OnPlaneSet(uint64_t offset, const std::vector<unsigned char>& letters) override { Add("set", offset, letters.size()); }
    void OnRasterSkip(uint64_t offset, int bands) override { Add("skip", offset, static_cast<uint64_t>(bands)); }
    void OnFormFeed(uint64_t offset) override { Add("ff", offset, 0); }
    void OnBandCommand(uint64_t offset, std::size_t plane, unsigned char letter, int64_t band) override {
        // Plane index and letter share one number. A letter is below 1000, so the pair stays
        // unambiguous: plane 0 with K (75) gives 75.
        Add("band", offset, plane * 1000 + letter, static_cast<uint64_t>(band));
    }
    void OnLine(unsigned char letter, int64_t line, const unsigned char* bytes, std::size_t length) override {
        // The bytes go in as a range, not as a C string, so zero bytes inside a line stay part of
        // the compared event.
        events.push_back("line " + std::to_string(letter) + " " + std::to_string(line) + " " +
                         std::string(bytes, bytes + length));
    }
    void OnBandComplete(int64_t band) override { Add("done", static_cast<uint64_t>(band), 0); }
    void Add(const char* what, uint64_t a, uint64_t b, uint64_t c = 0) {
        events.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
};

struct Fed {
    EventLog log;
    bool ok = false;
    std::string error;
};

// Feeds `stream` in pieces of the sizes `random` picks (1 to `largest` bytes).
Fed FeedInPieces(const Bytes& stream, const std::vector<uint64_t>& pageStarts, std::mt19937& random, int largest) {
    // Declared before the decoder, which keeps a pointer to the log, so the log outlives it.
    Fed fed;
    decoder::StreamDecoder decoder(&fed.log);
    decoder.SetPageStarts(pageStarts);
    std::size_t at = 0;
    while (at < stream.size()) {
        // The remainder is 0 to largest - 1, so a piece has at least one byte and the loop always
        // advances; `largest` must not be 0. The minimum keeps the last piece within the stream.
        const std::size_t piece = std::min<std::size_t>(1 + random() % static_cast<unsigned>(largest), stream.size() - at);
        if (!decoder.Feed(stream.data() + at, piece)) break;
        at += piece;
    }
    // Finish runs only if no piece failed, and can itself fail, for example when the stream ends
    // inside a band. The error is therefore read after it.
    fed.ok = decoder.ok() && decoder.Finish();
    fed.error = decoder.error();
    return fed;
}

TEST(StreamDecoder, PiecesOfAnySizeDecodeAsTheWholeStream) {
    // Jobs of several entries and both kinds, whole and cut or spoilt at a
    // random byte: every split into pieces hears the same events and ends
    // with the same verdict as the stream fed at once.
    const uint32_t seed = 20261217;
    std::mt19937 random(seed);
    for (const char entry : {'A', 'B', 'G', 'K', 'N'}) {
        for (const bool formFeed : {false, true}) {
            const ModeInfo mode = DescribeMode(entry);
            std::vector<test::PageInput> pages;
            for (int p = 0; p < 2; ++p) {
                pages.push_back(ToCallerPage(mode, RandomPage(mode, random, 90, 8 * p, 30, formFeed)));
            }
            const test::JobOutcome job =
                test::RunGuardedJob(kit::MakeSettings(kit::ChoiceForEntry(entry), 90, formFeed ? 1 : 0), pages);
            ASSERT_EQ(job.status, 0) << job.failedCall;
            const std::vector<uint64_t> starts(job.pageStarts.begin(), job.pageStarts.end());
            for (int variant = 0; variant < 3; ++variant) {
                Bytes stream = job.stream;
                // The new length is 0 to size - 1, so at least one byte is lost. This variant is
                // decoded without page starts, because a start beyond the cut would be an error of
                // its own.
                if (variant == 1) stream.resize(random() % stream.size());
                // The mask is 1 to 255, never 0, so the chosen byte really changes.
                if (variant == 2) stream[random() % stream.size()] ^= static_cast<unsigned char>(1 + random() % 255);
                std::mt19937 unused(seed);
                const Fed whole = FeedInPieces(stream, variant == 1 ? std::vector<uint64_t>{} : starts, unused,
                                               static_cast<int>(stream.size() + 1));
                // With 1, each command arrives byte by byte, so the decoder must carry its state
                // across every possible break.
                for (const int largest : {1, 7, 300}) {
                    SCOPED_TRACE(std::string("entry ") + entry + (formFeed ? " form feed" : "") + " variant " +
                                 std::to_string(variant) + " pieces up to " + std::to_string(largest) + " seed " +
                                 std::to_string(seed));
                    const Fed pieces = FeedInPieces(stream, variant == 1 ? std::vector<uint64_t>{} : starts, random, largest);
                    EXPECT_EQ(pieces.ok, whole.ok);
                    EXPECT_EQ(pieces.error, whole.error);
                    EXPECT_EQ(pieces.log.events, whole.log.events);
                }
                // A cut at a command boundary or a changed literal byte can still leave a legal
                // stream, so only the unaltered job has a known verdict.
                if (variant == 0) {
                    EXPECT_TRUE(whole.ok) << whole.error;
                }
            }
        }
    }
}

TEST(StreamDecoder, PageStartsMustFallOnCommandBoundaries) {
    const Bytes page = Cat({kHeader8, kSetK, Band(Cat({{0x00, 0x11, 0x80}, kBlank7}))});
    const Bytes stream = Cat({page, page});
    struct Case {
        const char* what;
        std::vector<std::size_t> starts;
        bool ok;
        std::size_t offset;
        const char* words;
    };
    // With a 33-byte page the stream has 66 bytes. A start at 30 lies inside the band command that
    // runs from 18 to 32, while 66 is accepted as a boundary and 67 is never reached, so that
    // error is reported at the stream's end.
    const Case cases[] = {
        {"at the second job header", {page.size()}, true, 0, ""},
        {"inside the job header", {5}, false, 5, "inside the command at offset 0"},
        {"inside the band command", {page.size() - 3}, false, page.size() - 3, "no command boundary"},
        {"at the end of the stream", {stream.size()}, true, 0, ""},
        {"beyond the end", {stream.size() + 1}, false, stream.size(), "before page start"},
        {"inside a band", {}, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size(), c.starts);
        EXPECT_EQ(decoded.ok, c.ok) << decoded.error;
        if (c.ok) continue;
        EXPECT_EQ(decoded.errorOffset, c.offset);
        EXPECT_NE(decoded.error.find(c.words), std::string::npos) << decoded.error;
    }
    // A page may not end between the band commands of one band.
    const Bytes cmyk = Cat({kHeader8, kSetCmyk, Band({}), Band({}), Band({}), Band({})});
    // Offset 26 follows the first of four band commands. It is a command boundary, yet three
    // planes of the band are still due, so this rule is separate from the boundary check.
    const decoder::StreamDecode midBand = decoder::DecodeStream(cmyk.data(), cmyk.size(), {12 + 9 + 5});
    EXPECT_FALSE(midBand.ok);
    EXPECT_NE(midBand.error.find("page end inside a band"), std::string::npos) << midBand.error;
}

TEST(StreamDecoder, JobHeadersCanStartPages) {
    const Bytes page = Cat({kHeader8, kSetK, Band(Cat({{0x00, 0x11, 0x80}, kBlank7}))});
    const Bytes stream = Cat({page, page, kHeader16});
    EventLog log;
    decoder::StreamDecoder decoder(&log);
    decoder.SetHeadersStartPages(true);
    ASSERT_TRUE(decoder.Feed(stream.data(), stream.size()));
    ASSERT_TRUE(decoder.Finish()) << decoder.error();
    EXPECT_EQ(decoder.page(), 2u);
    // Each full page logs six events: page, header, set, band, line and done. The pages therefore
    // begin at events 0, 6 and 12, and event 9 is the band command of the second page. The lone
    // last header opens page 2 without any band.
    const std::vector<std::string> pages = {log.events[0], log.events[6], log.events[12]};
    EXPECT_EQ(pages, (std::vector<std::string>{"page 0 0 0", "page 1 " + std::to_string(page.size()) + " 0",
                                                "page 2 " + std::to_string(2 * page.size()) + " 0"}));
    EXPECT_EQ(log.events[9], "band " + std::to_string(page.size() + 18) + " 75 0");  // band 0 again
}

TEST(StreamDecoder, AListenerCanStopTheDecode) {
    struct StopAtSkip : decoder::StreamListener {
        decoder::StreamDecoder* decoder = nullptr;
        void OnRasterSkip(uint64_t offset, int) override { decoder->Stop(offset, "no skips here"); }
    } listener;
    decoder::StreamDecoder decoder(&listener);
    // Listener and decoder point at each other, so this link can only be set once both exist, and
    // it must be set before Feed triggers the callback.
    listener.decoder = &decoder;
    const Bytes stream = Cat({kHeader8, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02}, kSetK});
    EXPECT_FALSE(decoder.Feed(stream.data(), stream.size()));
    EXPECT_EQ(decoder.error(), "no skips here at offset 12");
    // The skip command starts at 12 and takes 7 bytes. The decoder counts it as consumed but
    // leaves the plane set behind it unread.
    EXPECT_EQ(decoder.offset(), 19u);  // nothing after the command that stopped it
    EXPECT_FALSE(decoder.Finish());
}

}  // namespace
}  // namespace inkband::test
