#include "setup/page_setup.h"

#include "core/band_block.h"
#include "core/output_block.h"
#include "core/page_resources.h"
#include "platform/memory.h"
#include "setup/mode_table.h"

namespace inkband {

namespace {

struct PlaneFormatChoice {
    int16_t shift;
    int16_t outShift;
    int16_t ternaryPacked;
};

struct PagePlan {
    int index;
    const ModeEntry* entry;
    const PlaneLayout* layout;
    int16_t lineWidth;
    PlaneFormatChoice planes[kMaxPlanes];
};

// Shift (log2 of pixels per byte) of a bit depth, or -1 for an unsupported one.
int16_t ShiftFor(int bitsPerPixel) noexcept {
    switch (bitsPerPixel) {
        case 1: return 3;
        case 2: return 2;
        case 4: return 1;
        case 0: return 1;
        default: return -1;
    }
}

bool PlanPlaneFormats(PagePlan& plan) noexcept {
    const ModeEntry& entry = *plan.entry;
    for (int i = 0; i < plan.layout->inputPlaneCount; ++i) {
        const int16_t levels = entry.planeFormats[i].levels;
        const int bits = entry.planeFormats[i].bitsPerPixel & 0x1F;
        const bool packTernary = (entry.packingKind == 2 && bits == 2 && levels == 3) ||
                                 (entry.packingKind == 3 && bits == 4 && (levels == 5 || levels == 6));
        const int16_t shift = ShiftFor(bits);
        if (shift < 0) return false;
        plan.planes[i].ternaryPacked = packTernary ? 1 : 0;
        plan.planes[i].shift = shift;
    }
    for (int j = 0; j < plan.layout->planeCount; ++j) plan.planes[j].outShift = plan.layout->outShift[j];
    return true;
}

// Line buffer of ceil(width * bits / 8) + 1 bytes per output plane, then per
// plane its band block and its staging block, each starting as an empty band
// command. False when memory runs out; what was allocated stays attached.
bool AllocatePageBuffers(OutputContext& context, const PagePlan& plan) noexcept {
    for (int i = 0; i < plan.layout->planeCount; ++i) {
        const int shift = plan.layout->tenPlanes ? plan.planes[i].outShift : plan.planes[i].shift;
        const int32_t bytes = LineBufferBytes(shift, plan.lineWidth);
        context.lineBuffers[i] = static_cast<unsigned char*>(AllocateZeroed(static_cast<std::size_t>(bytes)));
        if (context.lineBuffers[i] == nullptr) return false;
        context.speed.lineBufferExtent[i] = BufferExtent{0, 0, true};  // zero-filled
    }
    for (int i = 0; i < plan.layout->planeCount; ++i) {
        OutputBlock& band = context.planes[i].bandBlock;
        if (!GiveBuffer(band, kBandBlockBytes)) return false;
        StartBandBlock(band);
        OutputBlock& staging = context.staging[i];
        if (!GiveBuffer(staging, kBandBlockBytes)) return false;
        StartBandBlock(staging);
    }
    return true;
}

void ResetLinePositions(OutputContext& context) noexcept {
    for (int i = 0; i < context.planeCount; ++i) {
        context.planes[i].committed = kInitialLinePosition;
        context.planes[i].current = kInitialLinePosition;
    }
}

// A later page of a form-feed job: same mode, buffers kept. Every band block
// starts empty, whatever the previous page's form feed left unsent in it.
int16_t ReusePage(OutputContext& context, const PagePlan& plan) noexcept {
    if (plan.index != context.pageModeIndex || plan.lineWidth > context.bufferLineWidth) {
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }
    ResetLinePositions(context);
    context.pageLineWidth = plan.lineWidth;
    for (int i = 0; i < context.planeCount; ++i) {
        for (OutputBlock* block = &context.planes[i].bandBlock; block != nullptr; block = block->next) {
            EmptyBandBlock(*block);
        }
    }
    context.pendingSkip = 0;
    return OUTPUT_STATUS_OK;
}

int16_t SetUpPageInFull(OutputContext& context, const PagePlan& plan, bool formFeed) noexcept {
    // Nothing of an earlier page is left at this point; release defensively
    // so that a context can never hold two sets of page buffers.
    ReleasePageResources(context);
    if (!AllocatePageBuffers(context, plan)) {
        // Leave nothing half set up: the caller may retry once memory returns.
        ReleasePageResources(context);
        return OUTPUT_STATUS_NO_MEMORY;
    }
    context.planeBlockCount = 1;
    context.planeLayout = plan.entry->planeLayout;
    context.planeCount = plan.layout->planeCount;
    context.inputPlaneCount = plan.layout->inputPlaneCount;
    context.splitVariant = plan.entry->splitVariant;
    for (int i = 0; i < kMaxPlanes; ++i) {
        context.planes[i].shift = plan.planes[i].shift;
        context.planes[i].outShift = plan.planes[i].outShift;
        context.planes[i].ternaryPacked = plan.planes[i].ternaryPacked;
        context.staging[i].used = static_cast<int32_t>(i < plan.layout->planeCount ? FillLength(context.staging[i]) : 0);
    }
    ResetLinePositions(context);
    context.linesPerBand = plan.entry->linesPerBand;
    context.speed.prefetchLines = 0;
    for (int i = 0; i < plan.layout->inputPlaneCount; ++i) {
        // The line buffer holds one spare byte.
        if (LineBufferBytes(plan.planes[i].shift, plan.lineWidth) - 1 >= kPrefetchMinBytes) context.speed.prefetchLines = 1;
    }
    context.produceKind = kProduceSetUp;
    context.headerState = 0;
    context.lastPlaneSet = 0;
    context.formFeedMode = formFeed ? 1 : 0;
    context.pendingSkip = 0;
    context.pageModeIndex = static_cast<int16_t>(plan.index);
    context.bufferLineWidth = plan.lineWidth;
    context.pageLineWidth = plan.lineWidth;
    return OUTPUT_STATUS_OK;
}

}  // namespace

int16_t SetUpPage(OutputContext& context, const JobSettings& settings) noexcept {
    PagePlan plan{};
    plan.index = ComputeModeIndex(settings);
    plan.entry = NonEmptyMode(plan.index);
    // An empty entry has no band height; later band arithmetic would divide
    // by zero.
    if (plan.entry == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    const bool formFeed = SettingsField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
    if (formFeed != (context.formFeedMode == 1)) return OUTPUT_STATUS_BAD_ARGUMENT;
    plan.lineWidth = SettingsField(settings, OUTPUT_SETTINGS_LINE_WIDTH);
    if (plan.lineWidth < 0) return OUTPUT_STATUS_BAD_ARGUMENT;
    plan.layout = &LayoutOf(plan.entry->planeLayout);

    if (context.formFeedMode == 1 && HasPageResources(context)) return ReusePage(context, plan);
    if (!PlanPlaneFormats(plan)) return OUTPUT_STATUS_BAD_ARGUMENT;
    return SetUpPageInFull(context, plan, formFeed);
}

}  // namespace inkband
