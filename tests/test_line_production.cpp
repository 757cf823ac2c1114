// Line production: which kind each line is, what a call hands out, and the
// calls it refuses. A refused call changes nothing of the job, and the job
// that goes on produces the same stream as the job without the refused call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/band_block.h"
#include "decoder/stream_decoder.h"
#include "kit/line_limits.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"
#include "stream/commands.h"
#include "support/context_snapshot.h"
#include "support/guarded_buffer.h"
#include "support/job_handle.h"
#include "support/job_runner.h"

namespace inkband::test {
using namespace kit;
namespace {

using Bytes = std::vector<unsigned char>;

// A job driven call by call, gathering its stream.
struct Job : CheckedJob {
    Bytes stream;

    explicit Job(char entry, int16_t width = 64, int16_t formFeed = 0) : CheckedJob(entry, width, formFeed) {
        EXPECT_EQ(InitPart(), 0);
    }

    // Produces a line and completes it; returns the chunk count.
    int Line(int32_t lineNumber, std::vector<PlaneLine> planes) {
        RasterLine line{};
        line.lineNumber = lineNumber;
        for (std::size_t i = 0; i < planes.size(); ++i) line.planes[i] = planes[i];
        ChunkList* list = nullptr;
        EXPECT_EQ(OutputProduceThree(&handle, &line, &list), 0) << "line " << lineNumber;
        if (list == nullptr) return -1;
        const int count = list->count;
        test::GatherChunks(list, stream);
        lastKind = context().produceKind;
        EXPECT_EQ(OutputCompleteThree(&handle), 0);
        return count;
    }

    void Flush() {
        ChunkList* list = nullptr;
        ASSERT_EQ(OutputFlushThree(&handle, &list), 0);
        test::GatherChunks(list, stream);
        ASSERT_EQ(OutputCompleteThree(&handle), 0);
    }

    int16_t lastKind = 0;
};

PlaneLine Data(unsigned char* bytes, int16_t pixels, int16_t leading = 0, int16_t trailing = 0) {
    return {bytes, pixels, leading, trailing, 0};
}

TEST(LineProduction, KindsAndWhatEachCallHandsOut) {
    unsigned char k[1] = {0x81};
    const PlaneLine none{};
    {
        SCOPED_TRACE("first line far down: kind 2, skip sent with its band");
        Job job('A');
        EXPECT_EQ(job.Line(40, {none, none, none, Data(k, 8)}), 1);  // the job header alone
        EXPECT_EQ(job.lastKind, kProduceFirstLine);
        EXPECT_EQ(job.context().pendingSkip, 5);
        EXPECT_EQ(job.stream.size(), 12u);
        EXPECT_EQ(job.Line(48, {none, none, none, none}), 3);  // skip, plane set, K band
        EXPECT_EQ(Bytes(job.stream.begin() + 12, job.stream.begin() + 19),
                  (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x05}));
        EXPECT_EQ(job.context().pendingSkip, 0);
    }
    {
        SCOPED_TRACE("first line 3: kind 1 after three blank records");
        Job job('A');
        job.Line(3, {none, none, none, Data(k, 8)});
        EXPECT_EQ(job.lastKind, kProduceSameBand);
        const OutputBlock& band = job.context().planes[3].bandBlock;
        EXPECT_EQ(Bytes(band.base, band.cursor),
                  (Bytes{0x1B, 0x28, 0x46, 0x06, 0x00, 0x80, 0x80, 0x80, 0x00, 0x81, 0x80}));
    }
    {
        SCOPED_TRACE("lines 0 to 7, then 8: kind 3 without a gap skip");
        Job job('A');
        for (int32_t n = 0; n < 8; ++n) job.Line(n, {none, none, none, Data(k, 8)});
        EXPECT_EQ(job.Line(8, {none, none, none, none}), 2);  // plane set and K band
        EXPECT_EQ(job.lastKind, kProduceNewBand);
    }
    {
        SCOPED_TRACE("a blank band is only counted");
        Job job('A');
        job.Line(0, {none, none, none, none});
        EXPECT_EQ(job.Line(8, {none, none, none, none}), 0);
        EXPECT_EQ(job.context().pendingSkip, 1);
    }
    {
        SCOPED_TRACE("line 7, then 24: band 0, then a skip over bands 1 and 2");
        Job job('A');
        job.Line(7, {none, none, none, Data(k, 8)});
        const std::size_t before = job.stream.size();
        EXPECT_EQ(job.Line(24, {none, none, none, none}), 3);
        EXPECT_EQ(Bytes(job.stream.end() - 7, job.stream.end()), (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x02}));
        EXPECT_GT(job.stream.size(), before);
        EXPECT_EQ(job.context().planes[0].committed.bandIndex, 3);
        EXPECT_EQ(job.context().planes[0].committed.lineInBand, 0);
    }
    {
        SCOPED_TRACE("a line blank in every plane still adds a blank record to each");
        Job job('A');
        job.Line(0, {none, none, none, none});
        for (int i = 0; i < 4; ++i) EXPECT_EQ(BandBodyLength(job.context().planes[i].bandBlock), 1);
    }
}

// A skip over millions of bands takes more than the 108 chunk slots: the
// slot array grows and every skip command arrives.
TEST(LineProduction, SkipOverMillionsOfBandsGrowsTheChunkList) {
    unsigned char k[1] = {0x81};
    const PlaneLine none{};
    Job job('A');
    job.Line(0, {none, none, none, Data(k, 8)});
    const int chunks = job.Line(8 * 5'000'001, {none, none, none, Data(k, 8)});
    EXPECT_EQ(chunks, 2 + 153);  // plane set, band, 5,000,000 bands in 153 skips
    job.Flush();
    const decoder::StreamDecode decoded = decoder::DecodeStream(job.stream.data(), job.stream.size());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.stats.bandsSkipped, 5'000'000);
    EXPECT_EQ(decoded.pages[0].planes.at('K').count(8 * 5'000'001), 1u);
}

// A refused call, given after `step` valid calls of a job, then the rest of
// the job: the stream must equal the job's without the refused call.
struct Refusal {
    const char* what;
    char entry;
    int16_t width;
    std::function<int16_t(OutputContext**)> call;
    bool bytesUntouched = true;
};

TEST(LineProduction, RefusedCallsChangeNothing) {
    static unsigned char ternary[4] = {0x92, 0x41, 0x00, 0x00};
    static unsigned char four[4] = {0x72, 0x09, 0x34, 0x56};
    auto produce = [](int32_t lineNumber, PlaneLine plane, bool withChunks = true, bool withLine = true) {
        return [=](OutputContext** handle) {
            RasterLine line{};
            line.lineNumber = lineNumber;
            line.planes[0] = plane;
            ChunkList* sentinel = reinterpret_cast<ChunkList*>(&line);
            ChunkList* list = sentinel;
            const int16_t status =
                OutputProduceThree(handle, withLine ? &line : nullptr, withChunks ? &list : nullptr);
            EXPECT_EQ(list, sentinel) << "no chunk list is handed out";
            return status;
        };
    };
    const Refusal refusals[] = {
        {"null line", 'B', 16, produce(9, Data(ternary, 16), true, false)},
        {"null chunk out-pointer", 'B', 16, produce(9, Data(ternary, 16), false)},
        {"negative line number", 'B', 16, produce(-1, Data(ternary, 16))},
        {"line number already accepted", 'B', 16, produce(5, Data(ternary, 16))},
        {"line number below the last", 'B', 16, produce(2, Data(ternary, 16))},
        {"negative pixel count", 'B', 16, produce(9, Data(ternary, -4))},
        {"negative leading blank", 'B', 16, produce(9, Data(ternary, 16, -1))},
        {"negative trailing blank", 'B', 16, produce(9, Data(ternary, 16, 0, -1))},
        {"negative leading blank that the trailing one makes up", 'B', 16, produce(9, Data(ternary, 16, -8, 8))},
        {"leading blank of -32,768", 'B', 16, produce(9, Data(ternary, 16, INT16_MIN, 0))},
        {"blanks beyond the line", 'B', 16, produce(9, Data(ternary, 16, 10, 7))},
        {"ten-plane line wider than the page", 'N', 16, produce(9, Data(four, 17))},
        {"ten-plane blanks beyond the line", 'N', 16, produce(9, Data(four, 8, 5, 4))},
        {"flush without chunk out-pointer", 'B', 16,
         [](OutputContext** handle) { return OutputFlushThree(handle, nullptr); }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        auto run = [&](bool withRefusal) {
            Job job(refusal.entry, refusal.width);
            unsigned char first[8] = {0x92, 0x41, 0x72, 0x09, 0x00, 0x00, 0x00, 0x00};
            job.Line(5, {Data(first, 16)});
            if (withRefusal) {
                const Bytes bytesBefore(ternary, ternary + 4);
                const Bytes fourBefore(four, four + 4);
                const ContextSnapshot before = Snapshot(job.context());
                EXPECT_EQ(refusal.call(&job.handle), OUTPUT_STATUS_BAD_ARGUMENT);
                EXPECT_TRUE(Snapshot(job.context()) == before);
                EXPECT_EQ(Bytes(ternary, ternary + 4), bytesBefore);
                EXPECT_EQ(Bytes(four, four + 4), fourBefore);
            }
            unsigned char next[4] = {0x12, 0x34, 0x56, 0x78};
            job.Line(9, {Data(next, 8)});
            unsigned char later[4] = {0x21, 0x43, 0x65, 0x07};
            job.Line(40, {Data(later, 8)});
            job.Flush();
            return job.stream;
        };
        EXPECT_EQ(run(true), run(false));
    }
}

// A line whose record could not fit in its band block together with the
// blank records still owed to the band is refused before anything is
// rewritten: the caller's bytes stay exactly as they were (also in a packed
// 3-level plane and in the ten-plane entries, whose capture rewrites them),
// and the job goes on as if the line had never been given.
TEST(LineProduction, LineThatCannotFitIsRefused) {
    struct Case {
        const char* what;
        char entry;
        int16_t leadingBlank;   // of every plane
        int16_t trailingBlank;
    };
    const Case cases[] = {
        {"4-bit plane 0 of entry H", 'H', 0, 0},
        {"entry C, packed 3-level plane 3 beside 4-bit planes", 'C', 0, 0},
        {"ten-plane entry N, edges to mask and leading bytes to clear", 'N', 3, 1},
        {"ten-plane entry L", 'L', 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kit::CatalogEntry& entry = *kit::FindCatalogEntry(c.entry);
        // Dense 32,767-pixel lines: every level of the plane, no pixel outside
        // them, so that packing and masking would change bytes.
        auto planeBytes = [&](int plane, int32_t lineNumber) {
            const kit::InputPlane& input = entry.inputs[plane];
            const int perByte = 8 / input.bitsPerPixel;
            Bytes bytes(static_cast<std::size_t>((32767 + perByte - 1) / perByte));
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                unsigned value = 0;
                for (int p = 0; p < perByte; ++p) {
                    const unsigned level = static_cast<unsigned>((i * 7 + static_cast<std::size_t>(p) * 3 +
                                                                  static_cast<std::size_t>(lineNumber)) %
                                                                 static_cast<std::size_t>(input.levels));
                    value = (value << input.bitsPerPixel) | level;
                }
                bytes[i] = static_cast<unsigned char>(value);
            }
            return bytes;
        };
        auto run = [&](bool withOversized) {
            Job job(c.entry, 32767);
            std::vector<int16_t> statuses;
            for (int32_t n = 0; n < 4; ++n) {
                if (n == 3 && !withOversized) break;
                std::vector<Bytes> planes;
                RasterLine line{};
                line.lineNumber = n;
                for (int i = 0; i < entry.inputPlaneCount; ++i) {
                    planes.push_back(planeBytes(i, n));
                    line.planes[i] = Data(planes.back().data(), 32767, c.leadingBlank, c.trailingBlank);
                }
                const std::vector<Bytes> callerBefore = planes;
                ChunkList* list = nullptr;
                const ContextSnapshot before = Snapshot(job.context());
                const int16_t status = OutputProduceThree(&job.handle, &line, &list);
                statuses.push_back(status);
                if (status == 0) {
                    test::GatherChunks(list, job.stream);
                    EXPECT_EQ(OutputCompleteThree(&job.handle), 0);
                } else {
                    EXPECT_TRUE(Snapshot(job.context()) == before);
                    EXPECT_TRUE(planes == callerBefore) << "the refused line's bytes were rewritten";
                }
            }
            unsigned char tail[2] = {0x11, 0x22};
            job.Line(20, {Data(tail, 4)});
            job.Flush();
            return std::make_pair(statuses, job.stream);
        };
        const auto [statuses, stream] = run(true);
        EXPECT_EQ(statuses, (std::vector<int16_t>{0, 0, 0, OUTPUT_STATUS_BAD_ARGUMENT}));
        EXPECT_EQ(stream, run(false).second);
        const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size());
        EXPECT_TRUE(decoded.ok) << decoded.error;
    }
}

// The fit check is skipped exactly on the pages of the entries that take a
// whole band of the widest lines there are, as the job kit's line limits,
// worked out from the wire format, say.
TEST(LineProduction, EveryLineFitsWhereNoLineCanOverflowABand) {
    for (const kit::CatalogEntry& entry : kit::ModeCatalog()) {
        SCOPED_TRACE(entry.letter);
        Job job(entry.letter);
        EXPECT_EQ(job.context().speed.everyLineFits != 0, kit::EntryLineLimit(entry).pixels == INT16_MAX);
    }
}

// The next line's address is guessed from the last two, and its bytes are
// asked for ahead of time. A guess that lands on an inaccessible page is
// only a hint that comes to nothing: each plane's lines 0 and 1 lie back to
// back in front of one, and line 2 comes from elsewhere.
TEST(LineProduction, APrefetchGuessOnAnInaccessiblePageIsHarmless) {
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry('K');
    const int16_t width = 4960;
    Job job('K', width);
    ASSERT_EQ(job.context().speed.prefetchLines, 1);
    std::vector<test::GuardedBuffer> buffers;
    std::vector<Bytes> thirdLines;
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        const std::size_t lineBytes = static_cast<std::size_t>(width * entry.inputs[i].bitsPerPixel / 8);
        Bytes twoLines(2 * lineBytes);
        for (std::size_t b = 0; b < twoLines.size(); ++b) twoLines[b] = static_cast<unsigned char>(b * 13 + i);
        buffers.push_back(test::AllocateGuarded(twoLines.data(), twoLines.size(), test::Guard::kAfter));
        thirdLines.push_back(Bytes(lineBytes, static_cast<unsigned char>(0x11 * (i + 1))));
    }
    for (int32_t n = 0; n < 3; ++n) {
        std::vector<PlaneLine> planes;
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            const std::size_t lineBytes = thirdLines[static_cast<std::size_t>(i)].size();
            unsigned char* bytes = n < 2 ? buffers[static_cast<std::size_t>(i)].bytes + static_cast<std::size_t>(n) * lineBytes
                                         : thirdLines[static_cast<std::size_t>(i)].data();
            planes.push_back(Data(bytes, width));
        }
        job.Line(n, planes);
    }
    job.Flush();
    for (test::GuardedBuffer& buffer : buffers) test::ReleaseGuarded(buffer);
    const decoder::StreamDecode decoded = decoder::DecodeStream(job.stream.data(), job.stream.size());
    EXPECT_TRUE(decoded.ok) << decoded.error;
}

// A later page of a form-feed job is held to its own lineWidth, not to the
// wider buffers the first page left: a ten-plane line wider than the page is
// refused there as on the first page.
TEST(LineProduction, LaterFormFeedPageTakesNoLineWiderThanItself) {
    Job job('N', 100, 1);
    unsigned char wide[50] = {0x12, 0x34};
    RasterLine line{};
    line.planes[0] = Data(wide, 80);
    ChunkList* list = nullptr;
    ASSERT_EQ(OutputProduceThree(&job.handle, &line, &list), 0);
    ASSERT_EQ(OutputCompleteThree(&job.handle), 0);
    ASSERT_EQ(OutputFormFeedThree(&job.handle, &list, 100), 0);
    ASSERT_EQ(OutputCompleteThree(&job.handle), 0);

    const JobSettings narrow = kit::MakeSettings(kit::ChoiceForEntry('N'), 50, 1);
    ASSERT_EQ(OutputInitPart(&job.handle, &narrow), 0);
    EXPECT_EQ(OutputProduceThree(&job.handle, &line, &list), OUTPUT_STATUS_BAD_ARGUMENT);
    line.planes[0] = Data(wide, 50);
    EXPECT_EQ(OutputProduceThree(&job.handle, &line, &list), 0);
    EXPECT_EQ(OutputCompleteThree(&job.handle), 0);
}

TEST(LineProduction, CallOrderAroundProducing) {
    Job job('A');
    unsigned char k[1] = {0x81};
    RasterLine line{};
    line.planes[3] = Data(k, 8);
    ChunkList* list = nullptr;
    ASSERT_EQ(OutputProduceThree(&job.handle, &line, &list), 0);
    EXPECT_EQ(job.state(), 4);
    line.lineNumber = 1;
    EXPECT_EQ(OutputProduceThree(&job.handle, &line, &list), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(OutputFlushThree(&job.handle, &list), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(OutputFormFeedThree(&job.handle, &list, 10), OUTPUT_STATUS_NOT_IN_TABLE);
    EXPECT_EQ(OutputCompleteThree(&job.handle), 0);
    EXPECT_EQ(OutputCompleteThree(&job.handle), OUTPUT_STATUS_OUT_OF_ORDER);
    EXPECT_EQ(job.state(), 3);
}

}  // namespace
}  // namespace inkband::test
