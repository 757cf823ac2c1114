#include "stream/line_production.h"

#include "encode/line_capture.h"
#include "encode/line_record.h"
#include "encode/raster_line.h"
#include "encode/ten_plane_split.h"
#include "interface/call_order.h"
#include "stream/band_emission.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "stream/output_block.h"

namespace inkband {

namespace {

bool LineAccepted(const OutputContext& context) noexcept { return context.planes[0].committed.lineInBand >= 0; }

// The caller's counts are what every later step trusts: no negative count,
// a declared span inside the line, and in the ten-plane layout a line no
// wider than the buffers the page was set up with.
bool PlausiblePlanes(const OutputContext& context, const CallerLine& line) noexcept {
    for (int i = 0; i < context.inputPlaneCount; ++i) {
        const CallerPlane& plane = line.planes[i];
        if (plane.data == nullptr) continue;
        if (plane.pixelCount < 0 || plane.leadingBlank < 0 || plane.trailingBlank < 0) return false;
        if (plane.leadingBlank + plane.trailingBlank > plane.pixelCount) return false;
        if (context.planeLayout == 6 && plane.pixelCount > context.pageLineWidth) return false;
    }
    return true;
}

ProduceKind KindOf(const OutputContext& context, int32_t bandIndex) noexcept {
    const LinePosition& committed = context.planes[0].committed;
    if (bandIndex == committed.bandIndex) return kProduceSameBand;
    if (committed.lineInBand == -1) return kProduceFirstLine;
    return kProduceNewBand;
}

// Command blocks (and chunks) the call can need, before anything is written:
// the job header, and for a new band the finished band's commands and the
// skip over the bands the line jumped.
void CountOutput(const OutputContext& context, ProduceKind kind, int32_t bandIndex, int32_t& commands,
                 int32_t& chunks) noexcept {
    commands = context.headerState != kHeaderSent ? 1 : 0;
    chunks = commands;
    if (kind != kProduceNewBand) return;
    const int32_t limit = CommittedBandLimit(context, bandIndex);
    const int32_t bands = limit - context.planes[0].committed.bandIndex;
    const int32_t emitted = bands * (RasterSkipCommands(context.pendingSkip + bands) + 1);
    const int32_t gap = RasterSkipCommands(bandIndex - limit);
    commands += emitted + gap;
    chunks += emitted + gap + bands * context.planeCount;
}

// Whether every plane's record fits its block together with the blank
// records still owed to the rest of the band.
bool LineFits(OutputContext& context, ProduceKind kind) noexcept {
    for (int i = 0; i < context.planeCount; ++i) {
        const PlaneState& plane = context.planes[i];
        const int32_t owedAfter = context.linesPerBand - 1 - plane.current.lineInBand;
        const int32_t record = LineRecordBound(plane.current);
        int32_t needed;
        int32_t capacity;
        if (kind == kProduceNewBand) {
            needed = kBandHeaderBytes + plane.current.lineInBand + record + owedAfter;
            capacity = context.staging[i].capacity;
        } else {
            const bool first = kind == kProduceFirstLine;
            const OutputBlock& block =
                BandBlockFor(context, i, first ? plane.current.bandIndex : plane.committed.bandIndex);
            const int32_t before = first ? -1 : plane.committed.lineInBand;
            needed = FillLength(block) + (plane.current.lineInBand - before - 1) + record + owedAfter;
            capacity = block.capacity;
        }
        if (needed > capacity) return false;
    }
    return true;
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
        AppendLineRecord(context.planes[i].current, staging, context.lines[i].data);
        staging.used = FillLength(staging);
    }
    const int32_t currentBand = context.planes[0].current.bandIndex;
    const int32_t limit = CommittedBandLimit(context, currentBand);
    EmitBandsUpTo(context, limit);
    const int32_t gap = currentBand - limit;
    if (gap > 0) EmitRasterSkip(context, gap);
}

}  // namespace

int16_t ProduceLine(OutputContext& context, const RasterLine* line, ChunkList** chunks) noexcept {
    if (line == nullptr || chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    const CallerLine caller = ReadRasterLine(line, context.inputPlaneCount);
    if (caller.lineNumber < 0) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (LineAccepted(context) && caller.lineNumber <= context.planes[0].committed.lineNumber) {
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }
    if (!PlausiblePlanes(context, caller)) return OUTPUT_STATUS_BAD_ARGUMENT;

    // Secure every command block and chunk slot before anything changes, so
    // that a failure leaves the job (and the caller's bytes) as they were.
    const int32_t bandIndex = caller.lineNumber / context.linesPerBand;
    const ProduceKind kind = KindOf(context, bandIndex);
    int32_t commands = 0;
    int32_t chunkCount = 0;
    CountOutput(context, kind, bandIndex, commands, chunkCount);
    if (!ReserveEmptyBlocks(context.commandBlock, commands) || !ReserveChunks(*context.chunkPool, chunkCount)) {
        return OUTPUT_STATUS_NO_MEMORY;
    }

    // Capture the line; keep the previous descriptors to restore on refusal.
    WorkingLine savedLines[kMaxPlanes];
    LinePosition savedCurrent[kMaxPlanes];
    for (int i = 0; i < kMaxPlanes; ++i) {
        savedLines[i] = context.lines[i];
        savedCurrent[i] = context.planes[i].current;
    }
    for (int i = 0; i < context.planeCount; ++i) context.lines[i].data = context.lineBuffers[i];
    if (context.planeLayout == 6) {
        SplitTenPlanes(context, caller);
    } else {
        CaptureLine(context, caller);
    }
    if (!LineFits(context, kind)) {
        for (int i = 0; i < kMaxPlanes; ++i) {
            context.lines[i] = savedLines[i];
            context.planes[i].current = savedCurrent[i];
        }
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }

    ResetChunks(*context.chunkPool);
    if (context.headerState != kHeaderSent) {
        // The head of the command chain, empty at the start of every call.
        OutputBlock* block = FindEmptyBlock(context.commandBlock);
        WriteJobHeader(context, *block);
        AppendChunk(*context.chunkPool, *block);
        context.headerState = kHeaderSent;
    }
    context.produceKind = kind;
    switch (kind) {
        case kProduceSameBand:
            AppendLineToBand(context);
            break;
        case kProduceFirstLine:
            context.pendingSkip = context.planes[0].current.bandIndex;
            for (int i = 0; i < context.planeCount; ++i) {
                context.planes[i].committed = context.planes[i].current;
                context.planes[i].committed.lineInBand = -1;
            }
            AppendLineToBand(context);
            break;
        default:
            StartNewBand(context);
            break;
    }
    PublishChunks(*context.chunkPool, chunks);
    AdvanceSequence(context.sequence, kOpProduce);
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
