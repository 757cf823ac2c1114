#include "stream/page_end.h"

#include "core/band_place.h"
#include "core/output_block.h"
#include "core/page_resources.h"
#include "stream/band_emission.h"
#include "stream/chunk_list.h"
#include "stream/commands.h"
#include "stream/output_need.h"

namespace inkband {

namespace {

void SendJobHeader(OutputContext& context) noexcept {
    OutputBlock& block = TakeCommandBlock(context);
    WriteJobHeader(context, block);
    AppendChunk(*context.chunkPool, block);
}

void SendFormFeed(OutputContext& context) noexcept {
    OutputBlock& block = TakeCommandBlock(context);
    WriteFormFeed(block);
    AppendChunk(*context.chunkPool, block);
}

// The committed band of every plane, completed with blank records, goes out
// if it lies below `limit`.
void SendLastBand(OutputContext& context, int32_t limit) noexcept {
    FillBand(context);
    EmitBandsUpTo(context, CommittedLine(context).bandIndex, limit);
}

// What a flush sends. A form-feed job whose pages were set up has sent
// everything already; one without any page still sends a job header and the
// form feed. A standard job sends its page's last band, after a job header
// when no line of the page went out.
struct FlushPlan {
    bool header;
    bool band;
    bool formFeed;
};

FlushPlan PlanFlush(const OutputContext& context) noexcept {
    const bool formFeedJob = context.formFeedMode == 1;
    const bool pagesSetUp = HasPageResources(context);
    return {formFeedJob ? !pagesSetUp : context.headerState != kHeaderSent, !formFeedJob && pagesSetUp,
            formFeedJob && !pagesSetUp};
}

OutputNeed FlushNeed(const OutputContext& context, const FlushPlan& plan) noexcept {
    OutputNeed need;
    if (plan.header) need = need + kOneCommand;
    if (plan.band) need = need + EmitNeed(context, 1);
    if (plan.formFeed) need = need + kOneCommand;
    return need;
}

}  // namespace

int16_t FlushPage(OutputContext& context, ChunkList** chunks) noexcept {
    const FlushPlan plan = PlanFlush(context);
    if (!ReserveOutput(context, FlushNeed(context, plan))) return OUTPUT_STATUS_NO_MEMORY;

    ResetChunks(*context.chunkPool);
    context.produceKind = kProduceFlush;
    if (plan.header) SendJobHeader(context);
    if (plan.band) SendLastBand(context, BandRingEnd(context));
    if (plan.formFeed) SendFormFeed(context);
    PublishChunks(*context.chunkPool, chunks);
    return OUTPUT_STATUS_OK;
}

int16_t FormFeedPage(OutputContext& context, ChunkList** chunks, int32_t pageLines) noexcept {
    const bool pageSetUp = HasPageResources(context);
    const OutputNeed need = kOneCommand + (pageSetUp ? EmitNeed(context, 1) : OutputNeed{});
    if (!ReserveOutput(context, need)) return OUTPUT_STATUS_NO_MEMORY;

    ResetChunks(*context.chunkPool);
    SendJobHeader(context);
    context.produceKind = kProduceFormFeed;
    context.formFeedLines = pageLines;
    if (pageSetUp) {
        // Only a band that lies wholly within the page length is sent.
        SendLastBand(context, CommittedBandLimit(context, BandOfLine(pageLines, context.linesPerBand)));
    }
    PublishChunks(*context.chunkPool, chunks);
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
