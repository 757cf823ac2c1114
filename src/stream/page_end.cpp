#include "stream/page_end.h"

#include "interface/call_order.h"
#include "setup/page_setup.h"
#include "stream/band_emission.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "stream/output_block.h"

namespace inkband {

namespace {

bool Secure(OutputContext& context, int32_t commands, int32_t chunks) noexcept {
    return ReserveEmptyBlocks(context.commandBlock, commands) && ReserveChunks(*context.chunkPool, chunks);
}

void SendJobHeader(OutputContext& context) noexcept {
    OutputBlock* block = FindEmptyBlock(context.commandBlock);
    WriteJobHeader(context, *block);
    AppendChunk(*context.chunkPool, *block);
}

// The committed band of every plane, completed with blank records, goes out
// if it lies below `limit`.
void SendLastBand(OutputContext& context, int32_t limit) noexcept {
    FillBand(context);
    EmitBandsUpTo(context, limit);
}

}  // namespace

int16_t FlushPage(OutputContext& context, ChunkList** chunks) noexcept {
    if (chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    // A form-feed job whose pages were set up has sent everything already; one
    // without any page still sends a job header and the form feed.
    const bool formFeedJob = context.formFeedMode == 1;
    const bool pagesSetUp = HasPageResources(context);
    const bool header = formFeedJob ? !pagesSetUp : context.headerState != kHeaderSent;
    const bool bands = !formFeedJob && pagesSetUp;
    const bool formFeed = formFeedJob && !pagesSetUp;
    const int32_t commands =
        (header ? 1 : 0) + (bands ? EmitBandCommands(context) : 0) + (formFeed ? 1 : 0);
    if (!Secure(context, commands, commands + (bands ? context.planeCount : 0))) return OUTPUT_STATUS_NO_MEMORY;

    ResetChunks(*context.chunkPool);
    context.produceKind = kProduceFlush;
    if (header) SendJobHeader(context);
    if (bands) {
        SendLastBand(context, context.planes[0].committed.bandIndex + context.planeBlockCount);
    }
    if (formFeed) {
        OutputBlock* block = FindEmptyBlock(context.commandBlock);
        *block->cursor++ = kFormFeed;
        AppendChunk(*context.chunkPool, *block);
    }
    PublishChunks(*context.chunkPool, chunks);
    AdvanceSequence(context.sequence, kOpFlush);
    return OUTPUT_STATUS_OK;
}

int16_t FormFeedPage(OutputContext& context, ChunkList** chunks, int32_t pageLines) noexcept {
    if (chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    const bool pageSetUp = HasPageResources(context);
    const int32_t commands = 1 + (pageSetUp ? EmitBandCommands(context) : 0);
    if (!Secure(context, commands, commands + (pageSetUp ? context.planeCount : 0))) {
        return OUTPUT_STATUS_NO_MEMORY;
    }

    ResetChunks(*context.chunkPool);
    SendJobHeader(context);
    context.produceKind = kProduceFormFeed;
    context.formFeedLines = pageLines;
    if (pageSetUp) {
        // Only a band that lies wholly within the page length is sent.
        SendLastBand(context, CommittedBandLimit(context, pageLines / context.linesPerBand));
    }
    PublishChunks(*context.chunkPool, chunks);
    AdvanceSequence(context.sequence, kOpFormFeed);
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
