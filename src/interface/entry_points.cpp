// The fourteen exported names. Each live entry point reads the same way: get
// the context, admit the operation by the call-order check, check the
// arguments, call the worker, advance the call order only when the worker
// succeeded, return. Nothing C++-specific crosses the interface.
#include "inkband/output.h"
#include "interface/call_order.h"
#include "interface/context_lifetime.h"
#include "setup/settings_check.h"
#include "stream/completion.h"
#include "stream/line_production.h"
#include "stream/page_end.h"
#include "stream/page_start.h"

namespace {

using inkband::SequenceOp;

// The context behind a handle address, or null for a null address or handle.
OutputContext* ContextOf(OutputContext** handle) noexcept { return handle == nullptr ? nullptr : *handle; }

// The call-order verdict on one call: 0 and the row that admits it, or the
// refusal (-128 without a context).
struct Admission {
    int16_t status;
    const inkband::SequenceRow* row;
};

Admission Admit(const OutputContext* context, SequenceOp op) noexcept {
    if (context == nullptr) return {OUTPUT_STATUS_BAD_ARGUMENT, nullptr};
    Admission admission{0, nullptr};
    admission.status = inkband::CheckSequenceRow(context->sequence, op, admission.row);
    return admission;
}

// The worker's status, after moving the call order on by the admitting row
// when it succeeded.
int16_t Advanced(OutputContext& context, const Admission& admission, int16_t status) noexcept {
    if (status == OUTPUT_STATUS_OK && admission.row != nullptr) inkband::AdvanceByRow(*context.sequence, *admission.row);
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
    const Admission admission = Admit(context, inkband::kOpInitTwo);
    if (admission.status < 0) return admission.status;
    return Advanced(*context, admission, inkband::CheckJobSettings(*context, *settings, settingsSize));
}

int16_t OutputInitPart(OutputContext** handle, const JobSettings* settings) {
    OutputContext* context = ContextOf(handle);
    const Admission admission = Admit(context, inkband::kOpInitPart);
    if (admission.status < 0) return admission.status;
    if (settings == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, admission, inkband::StartPage(*context, *settings));
}

int16_t OutputProduceThree(OutputContext** handle, const RasterLine* line, ChunkList** chunks) {
    OutputContext* context = ContextOf(handle);
    const Admission admission = Admit(context, inkband::kOpProduce);
    if (admission.status < 0) return admission.status;
    if (line == nullptr || chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, admission, inkband::ProduceLine(*context, *line, chunks));
}

int16_t OutputCompleteThree(OutputContext** handle) {
    OutputContext* context = ContextOf(handle);
    const Admission admission = Admit(context, inkband::kOpComplete);
    if (admission.status < 0) return admission.status;
    return Advanced(*context, admission, inkband::CompleteCall(*context));
}

int16_t OutputFlushThree(OutputContext** handle, ChunkList** chunks) {
    OutputContext* context = ContextOf(handle);
    const Admission admission = Admit(context, inkband::kOpFlush);
    if (admission.status < 0) return admission.status;
    if (chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, admission, inkband::FlushPage(*context, chunks));
}

int16_t OutputFormFeedThree(OutputContext** handle, ChunkList** chunks, int32_t pageLines) {
    OutputContext* context = ContextOf(handle);
    const Admission admission = Admit(context, inkband::kOpFormFeed);
    if (admission.status < 0) return admission.status;
    if (context->formFeedMode != 1 || chunks == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    return Advanced(*context, admission, inkband::FormFeedPage(*context, chunks, pageLines));
}

int16_t OutputInit(void) { return RefuseOlderName(); }
int16_t OutputProduce(void) { return RefuseOlderName(); }
int16_t OutputProduceTwo(void) { return RefuseOlderName(); }
int16_t OutputComplete(void) { return RefuseOlderName(); }
int16_t OutputFlush(void) { return RefuseOlderName(); }
int16_t OutputFormFeed(void) { return RefuseOlderName(); }

}  // extern "C"
#pragma GCC visibility pop
