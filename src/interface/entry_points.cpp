// The fourteen exported names. Each live entry point reads the same way: get
// the context, admit the operation by the call-order check, check the
// arguments, call the worker, advance the call order only when the worker
// succeeded, return. Nothing C++-specific crosses the interface.
#include "inkband/output.h"
#include "interface/call_order.h"
#include "interface/context_lifetime.h"
#include "setup/page_setup.h"
#include "setup/settings_check.h"
#include "stream/completion.h"
#include "stream/line_production.h"
#include "stream/page_end.h"

namespace {

using inkband::SequenceOp;

// The context behind a handle address, or null for a null address or handle.
OutputContext* ContextOf(OutputContext** handle) noexcept { return handle == nullptr ? nullptr : *handle; }

// -128 without a context, else the call-order verdict on `op`: 0 or the
// refusal.
int16_t Admit(const OutputContext* context, SequenceOp op) noexcept {
    if (context == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return inkband::CheckSequence(context->sequence, op);
}

// The worker's status, after moving the call order on when it succeeded.
int16_t Advanced(OutputContext& context, SequenceOp op, int16_t status) noexcept {
    if (status == OUTPUT_STATUS_OK) inkband::AdvanceSequence(context.sequence, op);
    return status;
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
    // One settings check per context, right after it was opened. A record
    // that asks for a form-feed job switches the call-order table before it
    // is admitted, and the switch stays when the record is then refused.
    if (!inkband::AwaitsSettingsCheck(context->sequence)) return OUTPUT_STATUS_NOT_IN_TABLE;
    if (settings == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (inkband::FormFeedRequested(*settings, settingsSize)) inkband::SwitchToFormFeedTable(*context->sequence);
    if (const int16_t refusal = Admit(context, inkband::kOpInitTwo); refusal < 0) return refusal;
    return Advanced(*context, inkband::kOpInitTwo, inkband::CheckJobSettings(*context, *settings, settingsSize));
}

int16_t OutputInitPart(OutputContext** handle, const JobSettings* settings) {
    OutputContext* context = ContextOf(handle);
    if (const int16_t refusal = Admit(context, inkband::kOpInitPart); refusal < 0) return refusal;
    if (settings == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, inkband::kOpInitPart, inkband::SetUpPage(*context, *settings));
}

int16_t OutputProduceThree(OutputContext** handle, const RasterLine* line, ChunkList** chunks) {
    OutputContext* context = ContextOf(handle);
    if (const int16_t refusal = Admit(context, inkband::kOpProduce); refusal < 0) return refusal;
    if (line == nullptr || chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, inkband::kOpProduce, inkband::ProduceLine(*context, *line, chunks));
}

int16_t OutputCompleteThree(OutputContext** handle) {
    OutputContext* context = ContextOf(handle);
    if (const int16_t refusal = Admit(context, inkband::kOpComplete); refusal < 0) return refusal;
    return Advanced(*context, inkband::kOpComplete, inkband::CompleteCall(*context));
}

int16_t OutputFlushThree(OutputContext** handle, ChunkList** chunks) {
    OutputContext* context = ContextOf(handle);
    if (const int16_t refusal = Admit(context, inkband::kOpFlush); refusal < 0) return refusal;
    if (chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, inkband::kOpFlush, inkband::FlushPage(*context, chunks));
}

int16_t OutputFormFeedThree(OutputContext** handle, ChunkList** chunks, int32_t pageLines) {
    OutputContext* context = ContextOf(handle);
    if (const int16_t refusal = Admit(context, inkband::kOpFormFeed); refusal < 0) return refusal;
    if (context->formFeedMode != 1 || chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, inkband::kOpFormFeed, inkband::FormFeedPage(*context, chunks, pageLines));
}

int16_t OutputInit(void) { return RefuseOlderName(); }
int16_t OutputProduce(void) { return RefuseOlderName(); }
int16_t OutputProduceTwo(void) { return RefuseOlderName(); }
int16_t OutputComplete(void) { return RefuseOlderName(); }
int16_t OutputFlush(void) { return RefuseOlderName(); }
int16_t OutputFormFeed(void) { return RefuseOlderName(); }

}  // extern "C"
#pragma GCC visibility pop
