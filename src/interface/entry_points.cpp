// The fourteen exported names. Each live entry point reads its context
// through the caller's handle, asks the call-order check and hands the work
// to setup/ or stream/. Nothing C++-specific crosses the interface.
#include "inkband/output.h"
#include "interface/call_order.h"
#include "interface/context_lifetime.h"
#include "setup/page_setup.h"
#include "setup/settings_check.h"
#include "stream/completion.h"
#include "stream/line_production.h"
#include "stream/page_end.h"

using inkband::CheckSequence;

namespace {

// The context behind a handle address, or null for a null address or handle.
OutputContext* ContextOf(OutputContext** handle) noexcept { return handle == nullptr ? nullptr : *handle; }

// The common frame: -128 without a context, else the call-order verdict.
int16_t Admit(OutputContext* context, int16_t op) noexcept {
    if (context == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return CheckSequence(context->sequence, op);
}

int16_t RefuseOlderName() noexcept { return OUTPUT_STATUS_BAD_ARGUMENT; }

}  // namespace

// The exported names keep default visibility; the export list decides which
// leave the library.
#pragma GCC visibility push(default)
extern "C" {

int16_t OutputOpen(OutputContext** handle) { return inkband::OpenContext(handle); }

void OutputClose(OutputContext** handle) {
    if (handle != nullptr) inkband::CloseContext(*handle);
}

int16_t OutputInitTwo(OutputContext** handle, const JobSettings* settings, int16_t settingsSize) {
    OutputContext* context = ContextOf(handle);
    if (context == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return inkband::CheckJobSettings(*context, settings, settingsSize);
}

int16_t OutputInitPart(OutputContext** handle, const JobSettings* settings) {
    OutputContext* context = ContextOf(handle);
    const int16_t admitted = Admit(context, inkband::kOpInitPart);
    if (admitted < 0) return admitted;
    if (settings == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return inkband::SetUpPage(*context, *settings);
}

int16_t OutputProduceThree(OutputContext** handle, const RasterLine* line, ChunkList** chunks) {
    OutputContext* context = ContextOf(handle);
    const int16_t admitted = Admit(context, inkband::kOpProduce);
    if (admitted < 0) return admitted;
    return inkband::ProduceLine(*context, line, chunks);
}

int16_t OutputCompleteThree(OutputContext** handle) {
    OutputContext* context = ContextOf(handle);
    const int16_t admitted = Admit(context, inkband::kOpComplete);
    if (admitted < 0) return admitted;
    return inkband::CompleteCall(*context);
}

int16_t OutputFlushThree(OutputContext** handle, ChunkList** chunks) {
    OutputContext* context = ContextOf(handle);
    const int16_t admitted = Admit(context, inkband::kOpFlush);
    if (admitted < 0) return admitted;
    return inkband::FlushPage(*context, chunks);
}

int16_t OutputFormFeedThree(OutputContext** handle, ChunkList** chunks, int32_t pageLines) {
    OutputContext* context = ContextOf(handle);
    const int16_t admitted = Admit(context, inkband::kOpFormFeed);
    if (admitted < 0) return admitted;
    if (context->formFeedMode != 1) return OUTPUT_STATUS_BAD_ARGUMENT;
    return inkband::FormFeedPage(*context, chunks, pageLines);
}

int16_t OutputInit(void) { return RefuseOlderName(); }
int16_t OutputProduce(void) { return RefuseOlderName(); }
int16_t OutputProduceTwo(void) { return RefuseOlderName(); }
int16_t OutputComplete(void) { return RefuseOlderName(); }
int16_t OutputFlush(void) { return RefuseOlderName(); }
int16_t OutputFormFeed(void) { return RefuseOlderName(); }

}  // extern "C"
#pragma GCC visibility pop
