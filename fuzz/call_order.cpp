/*
 * Predicts the status each call on a job must return, and keeps the job state those predictions
 * rest on. The Predict functions and order verdicts only read a CallOrder; the functions at the
 * end change it and are meant for calls that took effect. A producing call leaves the job pending,
 * with the state to follow stored in afterCompletion until Completed installs it. The order of
 * tests inside a prediction matters, because it decides which status wins when a call is wrong in
 * several ways.
 */
#include "call_order.h"

namespace inkband::fuzz {

int32_t NextLine(const CallOrder& order) { return order.lastLine < 0 ? 0 : Wrapped(int64_t{order.lastLine} + 1); }

// On a page the width given at page setup counts, otherwise the one in the settings. A negative
// width becomes 0.
int16_t LineWidth(const CallOrder& order) {
    const int16_t width =
        order.state == State::kPage ? order.pageWidth : kit::GetField(order.settings, OUTPUT_SETTINGS_LINE_WIDTH);
    return width > 0 ? width : 0;
}

int LinePlanes(const CallOrder& order) {
    return order.state == State::kPage && order.pageEntry != nullptr ? order.pageEntry->inputPlaneCount : kMaxPlaneLines;
}

LineFormat LineFormatOf(const CallOrder& order) {
    const bool onPage = order.state == State::kPage && order.pageEntry != nullptr;
    LineFormat format;
    for (int i = 0; i < kMaxPlaneLines; ++i) format.planes[i] = onPage ? order.pageEntry->inputs[i] : kit::InputPlane{'K', 2, 1, false};
    format.tenPlanes = onPage && order.pageEntry->tenPlanes;
    format.pageWidth = order.pageWidth;
    return format;
}

bool SameBand(const CallOrder& order, int32_t lineNumber) {
    return order.state == State::kPage && order.pageEntry != nullptr && order.lastLine >= 0 && lineNumber >= 0 &&
           lineNumber / order.pageEntry->linesPerBand == order.lastLine / order.pageEntry->linesPerBand;
}

// Only a null handle or handle address stops a call here. Other null arguments do reach the
// context and are judged later through `given`.
bool Reaches(const CallOrder& order, NullArgument null) {
    return HasContext(order) && null != kNullHandleAddress && null != kNullHandle;
}

InitTwoVerdict PredictInitTwo(const CallOrder& order, NullArgument null, bool given, int16_t size,
                              const JobSettings& record) {
    if (!Reaches(order, null)) return {OUTPUT_STATUS_BAD_ARGUMENT, false};
    // Tested before the record pointer, so once the settings check is over even a null record gets
    // this status.
    if (order.settingsCheckOver) return {OUTPUT_STATUS_NOT_IN_TABLE, false};
    if (!given) return {OUTPUT_STATUS_BAD_ARGUMENT, false};
    // A record long enough to hold the flag switches the job before the
    // rest of it is judged.
    const bool switches = size >= OUTPUT_SETTINGS_FORM_FEED_FLAG + 2 && FormFeedFlag(record);
    // A record of the wrong size is refused, yet it still switches the job if it is long enough to
    // hold the flag and the flag is set.
    if (size != OUTPUT_SETTINGS_SIZE || kit::EntryForChoice(kit::ChoiceOf(record)) == nullptr) {
        return {OUTPUT_STATUS_BAD_ARGUMENT, switches};
    }
    return {OUTPUT_STATUS_OK, switches};
}

// The state is judged before the record, so a bad record at the wrong time counts as out of order.
// The entry may be null until the test below has refused it. A width of 0 is accepted.
int16_t PredictInitPart(const CallOrder& order, NullArgument null, bool given, const JobSettings& record) {
    const kit::ModeChoice choice = kit::ChoiceOf(record);
    const kit::CatalogEntry* entry = kit::EntryForChoice(choice);
    const int16_t width = kit::GetField(record, OUTPUT_SETTINGS_LINE_WIDTH);
    if (!Reaches(order, null)) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (order.state != State::kReady) return OUTPUT_STATUS_OUT_OF_ORDER;
    if (!given || entry == nullptr || FormFeedFlag(record) != order.formFeedTable || width < 0) {
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }
    // A form-feed job's later pages reuse the first page's buffers.
    if (order.formFeedTable && order.pageBuffers && (choice != order.firstChoice || width > order.bufferWidth)) {
        // If the first page was 640 wide, a later page of 640 or less in the same mode passes and
        // one of 641 is refused.
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }
    return OUTPUT_STATUS_OK;
}

int16_t PredictProduce(const CallOrder& order, NullArgument null, bool given, int32_t lineNumber, bool implausible) {
    if (!Reaches(order, null)) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (order.state != State::kPage) return OUTPUT_STATUS_OUT_OF_ORDER;
    if (!given || lineNumber < 0 || (order.lastLine >= 0 && lineNumber <= order.lastLine) || implausible) {
        return OUTPUT_STATUS_BAD_ARGUMENT;
    }
    return OUTPUT_STATUS_OK;
}

int16_t PredictComplete(const CallOrder& order, NullArgument null) {
    if (!Reaches(order, null)) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (order.state != State::kPending) return OUTPUT_STATUS_OUT_OF_ORDER;
    return OUTPUT_STATUS_OK;
}

int16_t PredictPageEnd(const CallOrder& order, NullArgument null, int16_t orderRefusal, bool given) {
    if (!Reaches(order, null)) return OUTPUT_STATUS_BAD_ARGUMENT;
    if (orderRefusal != OUTPUT_STATUS_OK) return orderRefusal;
    if (!given) return OUTPUT_STATUS_BAD_ARGUMENT;
    return OUTPUT_STATUS_OK;
}

// A form-feed job is flushed between pages, from the ready state, while a standard job is flushed
// with its page still open.
int16_t FlushOrder(const CallOrder& order) {
    const bool inOrder = order.state == (order.formFeedTable ? State::kReady : State::kPage);
    return inOrder ? OUTPUT_STATUS_OK : OUTPUT_STATUS_OUT_OF_ORDER;
}

State AfterFlush(const CallOrder& order) { return order.formFeedTable ? State::kFinished : State::kReady; }

int16_t FormFeedOrder(const CallOrder& order) {
    return !order.formFeedTable              ? OUTPUT_STATUS_NOT_IN_TABLE
           : order.state != State::kPage ? OUTPUT_STATUS_OUT_OF_ORDER
                                         : OUTPUT_STATUS_OK;
}

// The first page's mode and width need no reset, since they are read only while pageBuffers is
// set.
void Opened(CallOrder& order) {
    order.state = State::kOpened;
    order.settingsCheckOver = false;
    order.formFeedTable = false;
    order.pageBuffers = false;
    order.pageEntry = nullptr;
    order.lastLine = -1;
}

// The state is left alone, so a job still in kOpened cannot set up a page, and another settings
// check is refused as well.
void SwitchedToFormFeed(CallOrder& order) {
    order.settingsCheckOver = true;
    order.formFeedTable = true;
}

void SettingsAccepted(CallOrder& order, const JobSettings& record) {
    order.state = State::kReady;
    order.settingsCheckOver = true;
    order.formFeedTable = FormFeedFlag(record);
    order.settings = record;
}

void PageSetUp(CallOrder& order, const kit::CatalogEntry* entry, const kit::ModeChoice& choice, int16_t width) {
    order.state = State::kPage;
    order.pageEntry = entry;
    order.pageWidth = width;
    // With no last line, SameBand is false for the page's first line, so a wide-line mark left
    // from the page before is dropped.
    order.lastLine = -1;
    // Only the page that creates the buffers sets the limits. Later pages of a form-feed job are
    // measured against it, not against each other.
    if (!order.pageBuffers) {
        order.pageBuffers = true;
        order.firstChoice = choice;
        order.bufferWidth = width;
    }
}

void ChunksPending(CallOrder& order, State after) {
    order.state = State::kPending;
    order.afterCompletion = after;
}

void LineTaken(CallOrder& order, int32_t lineNumber, bool sameBand, bool wide) {
    ChunksPending(order, State::kPage);
    order.lastLine = lineNumber;
    // One wide line marks its whole band: a narrow line after it in the same band keeps the mark,
    // and a narrow line in the next band clears it.
    order.wideLineInBand = (sameBand && order.wideLineInBand) || wide;
}

void Completed(CallOrder& order) {
    // A standard job's flush releases the page buffers, and so does the
    // end of a form-feed job.
    if (order.afterCompletion == State::kFinished || (order.afterCompletion == State::kReady && !order.formFeedTable)) {
        order.pageBuffers = false;
    }
    // When a form-feed job returns to the ready state its buffers stay, which is why its next page
    // is held to the first page's limits.
    order.state = order.afterCompletion;
}

// The other fields keep their values, but Reaches refuses every call on the state alone until
// Opened starts a new job.
void Closed(CallOrder& order) { order.state = State::kClosed; }

}  // namespace inkband::fuzz
