#include "stream/line_production.h"

#include "core/band_block.h"
#include "core/band_place.h"
#include "core/output_block.h"
#include "encode/line_capture.h"
#include "encode/line_prefetch.h"
#include "encode/line_record.h"
#include "encode/raster_line.h"
#include "encode/ten_plane_split.h"
#include "stream/band_emission.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "stream/output_need.h"

namespace inkband {

namespace {

bool LineAccepted(const OutputContext& context) noexcept { return CommittedLine(context).lineInBand >= 0; }

// The caller's counts are what every later step trusts: no negative count,
// a declared span inside the line, and in the ten-plane layout a line no
// wider than the page. A plane line without data is not looked at. The
// blank counts are added as unsigned: a negative one is then above every
// pixel count, and no sum is below a negative pixel count.
bool PlausiblePlane(const CallerPlane& plane, int32_t widest) noexcept {
    const int32_t count = plane.pixelCount;
    const int32_t blanks = static_cast<int32_t>(static_cast<uint16_t>(plane.leadingBlank)) +
                           static_cast<int32_t>(static_cast<uint16_t>(plane.trailingBlank));
    return plane.data == nullptr || (blanks <= count && count <= widest);
}

// Whether every plane line's counts are plausible.
bool PlausiblePlanes(const OutputContext& context, const CallerLine& line) noexcept {
    const int32_t widest = LayoutOf(context).tenPlanes ? context.pageLineWidth : INT16_MAX;
    const int inputs = InputPlaneCount(context);
    for (int i = 0; i < inputs; ++i) {
        if (!PlausiblePlane(line.planes[i], widest)) return false;
    }
    return true;
}

ProduceKind KindOf(const OutputContext& context, int32_t bandIndex) noexcept {
    const LinePosition& committed = CommittedLine(context);
    if (bandIndex == committed.bandIndex) return kProduceSameBand;
    if (committed.lineInBand == -1) return kProduceFirstLine;
    return kProduceNewBand;
}

// What the call can add, before anything is written: the job header, and for
// a new band the finished bands and the skip over the bands the line jumped.
OutputNeed LineNeed(const OutputContext& context, ProduceKind kind, int32_t bandIndex) noexcept {
    OutputNeed need = context.headerState != kHeaderSent ? kOneCommand : OutputNeed{};
    if (kind != kProduceNewBand) return need;
    const int32_t limit = CommittedBandLimit(context, bandIndex);
    const int32_t gapCommands = RasterSkipCommands(bandIndex - limit);
    return need + EmitNeed(context, limit - CommittedLine(context).bandIndex) + OutputNeed{gapCommands, gapCommands};
}

// The bytes output plane `plane`'s record can cover, from the caller's counts.
ByteRange PlaneByteRange(const OutputContext& context, const CallerLine& line, int plane) noexcept {
    const PlaneState& output = context.planes[plane];
    if (LayoutOf(context).tenPlanes) {
        const int input = plane >= context.inputPlaneCount ? plane - context.inputPlaneCount : plane;
        return SplitByteRange(line.planes[input], context.planes[input].shift, output.outShift);
    }
    return CapturedByteRange(line.planes[plane], output.shift, output.ternaryPacked != 0);
}

// Whether output plane `plane`'s record fits `room` by the exact bound of
// the bytes it can cover; for the rare line the quick bound does not
// settle, kept out of the loop over the planes.
[[gnu::noinline]] bool FitsExactly(const OutputContext& context, const CallerLine& line, int plane,
                                   int32_t room) noexcept {
    return RangeRecordBound(PlaneByteRange(context, line, plane)) <= room;
}

// Whether every plane's record, at its worst for the caller's counts, fits
// its block together with the blank records still owed to the rest of the
// band. Decided before any byte is rewritten, so that a refused line leaves
// the caller's bytes as they were. Nothing to decide on a page where every
// line fits; elsewhere the quick bound of a plane line's counts (the byte
// end of its declared span: packing and the ten-plane split only shrink
// the record) settles it for nearly every line, and only where it does not
// is the exact bound of the plane's bytes used.
bool LineFits(OutputContext& context, const CallerLine& line, ProduceKind kind, const LinePlace& place) noexcept {
    if (context.speed.everyLineFits != 0) return true;
    const int32_t lineInBand = place.lineInBand;
    const int32_t owedAfter = LinesAfter(context.linesPerBand, lineInBand);
    const int planeCount = context.planeCount;
    const int inputPlaneCount = InputPlaneCount(context);
    int32_t quick[kMaxInputPlanes];
    for (int i = 0; i < inputPlaneCount; ++i) {
        quick[i] = QuickRecordBound(DeclaredByteEnd(line.planes[i], context.planes[i].shift));
    }
    // Whether the record fits `room`, what the block has left after the
    // blank records owed. Output plane j of the ten-plane layout takes input
    // plane j or j - 5.
    auto fits = [&](int plane, int32_t room) {
        const int input = plane < inputPlaneCount ? plane : plane - inputPlaneCount;
        return quick[input] <= room || FitsExactly(context, line, plane, room);
    };
    if (kind == kProduceNewBand) {
        // The line opens the staging blocks, which hold the band header.
        for (int i = 0; i < planeCount; ++i) {
            if (!fits(i, context.staging[i].capacity - (kBandHeaderBytes + lineInBand + owedAfter))) return false;
        }
        return true;
    }
    const bool first = kind == kProduceFirstLine;
    for (int i = 0; i < planeCount; ++i) {
        const PlaneState& plane = context.planes[i];
        const OutputBlock& block = BandBlockFor(context, i, first ? place.bandIndex : plane.committed.bandIndex);
        const int32_t before = first ? -1 : plane.committed.lineInBand;
        if (!fits(i, block.capacity - (FillLength(block) + LinesBetween(before, lineInBand) + owedAfter))) return false;
    }
    return true;
}

// The first line of the page: the bands above it become the pending skip,
// and its band is padded from line 0.
void StartFirstBand(OutputContext& context) noexcept {
    context.pendingSkip = CurrentLine(context).bandIndex;
    for (int i = 0; i < context.planeCount; ++i) {
        context.planes[i].committed = context.planes[i].current;
        context.planes[i].committed.lineInBand = -1;
    }
    AppendLineToBand(context);
}

// The line opens a new band: finish and send the committed band, stage the
// new line, and skip the bands in between.
void StartNewBand(OutputContext& context) noexcept {
    for (int i = 0; i < context.planeCount; ++i) {
        context.staging[i].cursor = context.staging[i].base + context.staging[i].used;
    }
    FillBand(context);
    for (int i = 0; i < context.planeCount; ++i) {
        OutputBlock& staging = context.staging[i];
        AppendBlankRecords(staging, context.planes[i].current.lineInBand);
        AppendLineRecord(context.planes[i].current, staging, context.lines[i].data, *context.speed.kernels);
        staging.used = FillLength(staging);
    }
    const int32_t currentBand = CurrentLine(context).bandIndex;
    const int32_t limit = CommittedBandLimit(context, currentBand);
    EmitBandsUpTo(context, CommittedLine(context).bandIndex, limit);
    EmitRasterSkip(context, currentBand - limit);
}

}  // namespace

int16_t ProduceLine(OutputContext& context, const RasterLine& line, ChunkList** chunks) noexcept {
    const CallerLine caller = ReadRasterLine(&line, context.inputPlaneCount);
    if (caller.lineNumber < 0) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (LineAccepted(context) && caller.lineNumber <= CommittedLine(context).lineNumber) {
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }
    const LinePlace place = PlaceOf(caller.lineNumber, context.linesPerBand);
    const int32_t bandIndex = place.bandIndex;
    const ProduceKind kind = KindOf(context, bandIndex);
    if (!PlausiblePlanes(context, caller) || !LineFits(context, caller, kind, place)) {
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }

    // Reserve everything the call can write before anything changes, so that
    // a failure leaves the job and the caller's bytes as they were.
    if (!ReserveOutput(context, LineNeed(context, kind, bandIndex))) return OUTPUT_STATUS_NO_MEMORY;

    // From here on the call succeeds.
    PrefetchNextLine(context, caller);
    ResetChunks(*context.chunkPool);
    if (context.headerState != kHeaderSent) {
        OutputBlock& block = TakeCommandBlock(context);
        WriteJobHeader(context, block);
        AppendChunk(*context.chunkPool, block);
        context.headerState = kHeaderSent;
    }
    context.produceKind = kind;
    const bool tenPlanes = LayoutOf(context).tenPlanes;
    if (kind == kProduceSameBand && !tenPlanes) {
        // The common line: in one pass over the planes, each takes the
        // caller's bytes (packed in place where the plane is packed) and its
        // record goes into its band block.
        const KernelSet& kernels = *context.speed.kernels;
        // Outside the ten-plane layout output plane i is input plane i.
        const int planeCount = InputPlaneCount(context);
        for (int i = 0; i < planeCount; ++i) {
            CapturePlane(context, caller, place, i, kernels);
            AppendPlaneLine(context, i, kernels);
        }
    } else {
        // Capture the line, rewriting packed and ten-plane input in place.
        if (tenPlanes) {
            // The ten output planes are written into the line buffers.
            for (int i = 0; i < context.planeCount; ++i) context.lines[i].data = context.lineBuffers[i];
            SplitTenPlanes(context, caller);
        } else {
            // Every output plane takes the caller's bytes.
            CaptureLine(context, caller, place);
        }
        switch (kind) {
            case kProduceSameBand: AppendLineToBand(context); break;
            case kProduceFirstLine: StartFirstBand(context); break;
            default: StartNewBand(context); break;
        }
    }
    PublishChunks(*context.chunkPool, chunks);
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
