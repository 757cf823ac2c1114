#include "stream/completion.h"

#include <cstring>

#include "core/band_block.h"
#include "core/band_place.h"
#include "core/output_block.h"
#include "core/page_resources.h"
#include "stream/band_emission.h"

namespace inkband {

namespace {

void CommitCurrent(OutputContext& context) noexcept {
    for (int i = 0; i < context.planeCount; ++i) context.planes[i].committed = context.planes[i].current;
}

// Empties the band blocks of the bands from the committed band up to
// limit - 1, moving every plane's committed.bandIndex on to the limit.
void ResetBandsUpTo(OutputContext& context, int32_t limit) noexcept {
    if (context.planeCount == 0) return;
    while (CommittedLine(context).bandIndex < limit) {
        for (int i = 0; i < context.planeCount; ++i) {
            EmptyBandBlock(BandBlockFor(context, i, context.planes[i].committed.bandIndex));
            ++context.planes[i].committed.bandIndex;
        }
    }
}

// The sent band is emptied; the staged start of the new band moves into the
// new band's block and the staging block is empty again.
void MoveStagedBand(OutputContext& context) noexcept {
    ResetBandsUpTo(context, CommittedBandLimit(context, CurrentLine(context).bandIndex));
    for (int i = 0; i < context.planeCount; ++i) {
        OutputBlock& staging = context.staging[i];
        staging.cursor = staging.base + staging.used;
        OutputBlock& band = BandBlockFor(context, i, context.planes[i].current.bandIndex);
        const int32_t bytes = FillLength(staging);
        std::memcpy(band.base, staging.base, static_cast<std::size_t>(bytes));
        band.cursor = band.base + bytes;
        EmptyBandBlock(staging);
        staging.used = FillLength(staging);
    }
    CommitCurrent(context);
}

// Completion of a call that ended a band or a page. Out of line, so that
// the completion of a line in the open band, nearly every call, stays light.
[[gnu::noinline]] void CompleteBandOrPage(OutputContext& context) noexcept {
    switch (context.produceKind) {
        case kProduceNewBand:
            MoveStagedBand(context);
            break;
        case kProduceFlush:
            ReleasePageResources(context);
            break;
        case kProduceFormFeed:
            if (context.planeCount > 0) {
                ResetBandsUpTo(context, CommittedBandLimit(context, BandOfLine(context.formFeedLines, context.linesPerBand)));
            }
            break;
        default:
            break;
    }
}

}  // namespace

int16_t CompleteCall(OutputContext& context) noexcept {
    if (context.produceKind == kProduceSameBand || context.produceKind == kProduceFirstLine) {
        CommitCurrent(context);
    } else {
        CompleteBandOrPage(context);
    }
    // The blocks of the commands just sent are kept for the next calls, a few
    // of them; the rest are released. Most calls sent no command.
    OutputBlock& commands = context.commandBlock;
    if (commands.next != nullptr || !IsEmpty(commands)) TrimBlockChain(commands, &context.spareCommandBlocks);
    context.commandTake = &context.commandBlock;
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
