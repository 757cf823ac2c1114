/*
 * Drives the module's entry points one call at a time and compares what they do with a model of
 * the job. A typical step builds its arguments, predicts the status from job.order, makes the call
 * through Checked and only then updates job.order, so the prediction must come before the update.
 * Open and Close call the module directly and check memory and handles themselves. The stream
 * gathered in job.context.current between them is decoded at Close and then moved to job.sent.
 */
#include "job_steps.h"

#include <algorithm>
#include <string>
#include <utility>

#include "caller_line.h"
#include "decoder/stream_decoder.h"
#include "job_requests.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"
#include "platform/allocation_hooks.h"
#include "support/context_snapshot.h"

namespace inkband::fuzz {

namespace {

// The handle argument a call with `null` is given: null, the address of a
// handle that holds null (`nullHandle`), or the job's handle.
OutputContext** HandleArgument(Job& job, NullArgument null, OutputContext*& nullHandle) {
    // Set on every path, as callers pass an uninitialized variable. It belongs to the caller
    // because the returned pointer may point at it and has to stay valid during the call.
    nullHandle = nullptr;
    if (null == kNullHandleAddress) return nullptr;
    if (null == kNullHandle) return &nullHandle;
    return &job.context.handle;
}

// A page end: flush or form feed, checked against the call order's
// `orderRefusal` (0 when it may run); its completion leaves `after`.
template <typename Call>
bool PageEnd(Job& job, const char* name, NullArgument null, int16_t orderRefusal, State after, Call call) {
    // The list pointer starts at a local, empty list instead of null, so that a pointer the call
    // left alone can be told from one it set. Checked and TakeChunks are both given the sentinel's
    // address for this.
    ChunkList sentinel{};
    ChunkList* list = &sentinel;
    ChunkList** listArgument = null == kNullFirst ? nullptr : &list;
    const int16_t predicted = PredictPageEnd(job.order, null, orderRefusal, listArgument != nullptr);
    OutputContext* nullHandle;
    OutputContext** handleArgument = HandleArgument(job, null, nullHandle);
    const int16_t status = Checked(job.order, job.context,
                                   {.name = name, .predicted = predicted, .listOut = listArgument, .sentinel = &sentinel},
                                   [&] { return call(handleArgument, listArgument); });
    // A refused page end hands out no chunks, so neither the pending list nor the model's state
    // moves.
    if (status != OUTPUT_STATUS_OK) return false;
    TakeChunks(job.context, list, &sentinel);
    ChunksPending(job.order, after);
    return true;
}

}  // namespace

// The null address is tried before looking for an open context, so it also runs in the middle of a
// job and must leave that job as it is. A real open is skipped while a context exists, since the
// job has a single handle.
void Open(Job& job, NullArgument null) {
    if (null == kNullHandleAddress) {
        Require(OutputOpen(nullptr) == OUTPUT_STATUS_OPEN_FAILED, "OutputOpen(null) did not return -32256");
        return;
    }
    if (HasContext(job.order)) return;  // one context at a time
    OutputContext*& handle = job.context.handle;
    // Close compares against this count as well, so it has to be taken before OutputOpen allocates
    // anything.
    job.liveBeforeOpen = hooks::LiveAllocations();
    const long allocationsBefore = hooks::AllocationsMade();
    // With a non-null value in place beforehand, a null handle after a failed open shows that
    // OutputOpen wrote it, and not that it was null all along.
    handle = reinterpret_cast<OutputContext*>(&handle);  // must be overwritten
    const int16_t status = OutputOpen(&handle);
    // Whether the open had to fail is judged by the allocations made during the call, not by its
    // status; without a failed one, a refusal is an error.
    if (AllocationFailedBetween(job.context.failure, allocationsBefore, hooks::AllocationsMade())) {
        Require(status == OUTPUT_STATUS_OPEN_FAILED && handle == nullptr, "OutputOpen without memory did not fail cleanly");
        Require(hooks::LiveAllocations() == job.liveBeforeOpen, "a failed OutputOpen left memory allocated");
        return;
    }
    Require(status == OUTPUT_STATUS_OPENED && handle != nullptr, "OutputOpen failed");
    Opened(job.order);
    job.context.current = test::JobOutcome{};
    job.context.pending.list = nullptr;
}

void InitTwo(Job& job, NullArgument null) {
    // The size comes before the record in the input. It may be negative or larger than a record:
    // -5 gives a buffer of 0 bytes, 200 one of 200, and 1000 one of OUTPUT_SETTINGS_SIZE, while
    // the call still receives the size as it was read.
    const int16_t size = ReadSettingsSize(job.in);
    const JobSettings record = ReadSettings(job.in, job.order);
    // The record is as long as the size the caller gives (at most the
    // whole record); the module must read no further.
    const std::size_t length = static_cast<std::size_t>(std::clamp<int>(size, 0, OUTPUT_SETTINGS_SIZE));
    Buffers buffers;
    const unsigned char* bytes = buffers.Add(record.bytes, length);
    const auto* argument = null == kNullFirst ? nullptr : reinterpret_cast<const JobSettings*>(bytes);
    CallerBytes caller;
    caller.Add(bytes, length);

    const InitTwoVerdict verdict = PredictInitTwo(job.order, null, argument != nullptr, size, record);
    OutputContext* nullHandle;
    OutputContext** handleArgument = HandleArgument(job, null, nullHandle);
    // A record that asks for a form-feed job switches the job to one even
    // when it is refused: the call order changes, the blocks do not.
    const int16_t status = Checked(
        job.order, job.context,
        {.name = "OutputInitTwo", .predicted = verdict.status, .caller = std::move(caller), .blocksOnly = verdict.switched},
        [&] { return OutputInitTwo(handleArgument, argument, size); });
    // Has to stand before the return on a refused status, or the model would miss a switch made by
    // a refused record.
    if (verdict.switched) SwitchedToFormFeed(job.order);
    if (status != OUTPUT_STATUS_OK) return;
    SettingsAccepted(job.order, record);
}

// The record is passed in and always laid out at full length, because OutputInitPart is given no
// size. Only an accepted record sets up a page in the model.
void InitPart(Job& job, NullArgument null, const JobSettings& record) {
    Buffers buffers;
    const unsigned char* bytes = buffers.Add(record.bytes, OUTPUT_SETTINGS_SIZE);
    const auto* argument = null == kNullFirst ? nullptr : reinterpret_cast<const JobSettings*>(bytes);
    CallerBytes caller;
    caller.Add(bytes, OUTPUT_SETTINGS_SIZE);

    const int16_t predicted = PredictInitPart(job.order, null, argument != nullptr, record);
    OutputContext* nullHandle;
    OutputContext** handleArgument = HandleArgument(job, null, nullHandle);
    const int16_t status =
        Checked(job.order, job.context, {.name = "OutputInitPart", .predicted = predicted, .caller = std::move(caller)},
                [&] { return OutputInitPart(handleArgument, argument); });
    if (status != OUTPUT_STATUS_OK) return;
    const kit::ModeChoice choice = kit::ChoiceOf(record);
    PageSetUp(job.order, kit::EntryForChoice(choice), choice, kit::GetField(record, OUTPUT_SETTINGS_LINE_WIDTH));
    // The stream's length at this moment is the offset where the new page begins; Close gives
    // these offsets to the decoder.
    job.context.current.pageStarts.push_back(job.context.current.stream.size());
}

// Builds the caller's line in the format the model expects now, within what is left of the pixel
// budget. The line is a local that outlives the call, as the argument points into it. A refused
// line leaves the model as it was and returns false.
bool Produce(Job& job, NullArgument null, const LineRequest& request) {
    CallerLine line;
    BuildLine(request, LineFormatOf(job.order), job.pixelBudget, line);
    ChunkList sentinel{};
    ChunkList* list = &sentinel;
    const RasterLine* lineArgument = null == kNullFirst ? nullptr : line.record;
    ChunkList** listArgument = null == kNullSecond ? nullptr : &list;

    // The two pointers can be null separately, but the prediction only needs to know whether both
    // are present.
    const int16_t predicted = PredictProduce(job.order, null, lineArgument != nullptr && listArgument != nullptr,
                                             request.lineNumber, line.implausible);
    // Only a later line of a band that holds a wide line, or is one, may be
    // refused as not fitting.
    const bool sameBand = SameBand(job.order, request.lineNumber);
    const bool mayNotFit = sameBand && (line.wide || job.order.wideLineInBand);
    OutputContext* nullHandle;
    OutputContext** handleArgument = HandleArgument(job, null, nullHandle);
    const int16_t status = Checked(job.order, job.context,
                                   {.name = "OutputProduceThree",
                                    .predicted = predicted,
                                    .caller = std::move(line.before),
                                    .listOut = listArgument,
                                    .sentinel = &sentinel,
                                    .mayNotFit = mayNotFit},
                                   [&] { return OutputProduceThree(handleArgument, lineArgument, listArgument); });
    if (status != OUTPUT_STATUS_OK) return false;
    TakeChunks(job.context, list, &sentinel);
    LineTaken(job.order, request.lineNumber, sameBand, line.wide);
    return true;
}

bool Complete(Job& job, NullArgument null) {
    const int16_t predicted = PredictComplete(job.order, null);
    OutputContext* nullHandle;
    OutputContext** handleArgument = HandleArgument(job, null, nullHandle);
    const int16_t status = Checked(job.order, job.context, {.name = "OutputCompleteThree", .predicted = predicted},
                                   [&] { return OutputCompleteThree(handleArgument); });
    if (status != OUTPUT_STATUS_OK) return false;
    Completed(job.order);
    // Reached only on success; a refused completion leaves the handed-out list pending.
    job.context.pending.list = nullptr;
    return true;
}

bool Flush(Job& job, NullArgument null) {
    // AfterFlush is evaluated as an argument, before the call runs, so the following state is
    // derived from the one the flush found. A form feed instead leads to kReady whatever came
    // before.
    return PageEnd(job, "OutputFlushThree", null, FlushOrder(job.order), AfterFlush(job.order),
                   [](OutputContext** context, ChunkList** out) { return OutputFlushThree(context, out); });
}

bool FormFeed(Job& job, NullArgument null, int32_t pageLines) {
    return PageEnd(job, "OutputFormFeedThree", null, FormFeedOrder(job.order), State::kReady,
                   [&](OutputContext** context, ChunkList** out) { return OutputFormFeedThree(context, out, pageLines); });
}

void OlderName(Job& job, unsigned which) {
    int16_t (*const older[6])(void) = {&OutputInit, &OutputProduce, &OutputProduceTwo,
                                       &OutputComplete, &OutputFlush, &OutputFormFeed};
    // These functions take no arguments, so there is no null variant to try and no model update to
    // make. The remainder keeps the index inside the table: 8 picks entry 2, OutputProduceTwo.
    Checked(job.order, job.context, {.name = "an older name", .predicted = OUTPUT_STATUS_BAD_ARGUMENT}, older[which % 6]);
}

void Close(Job& job, NullArgument null) {
    OutputContext*& handle = job.context.handle;
    if (null == kNullHandleAddress || null == kNullHandle || !HasContext(job.order)) {
        // Closing nothing: a null address or a null handle changes nothing.
        OutputContext* nullHandle;
        // With no open context, a request that named no null argument is turned into a null
        // handle, so the real handle is not passed.
        OutputContext** handleArgument = HandleArgument(job, null == kNullHandleAddress ? null : kNullHandle, nullHandle);
        const bool hadContext = HasContext(job.order);
        test::ContextSnapshot before;
        // The snapshot dereferences the handle, so it is taken only while a context exists.
        if (hadContext) before = test::Snapshot(*handle);
        OutputClose(handleArgument);
        Require(!hadContext || test::Snapshot(*handle) == before, "OutputClose of a null handle changed the job");
        return;
    }
    OutputClose(&handle);
    // Cleared here, so that no stale pointer stays behind whatever OutputClose left in the
    // variable.
    handle = nullptr;
    Closed(job.order);
    job.context.pending.list = nullptr;
    Require(hooks::LiveAllocations() == job.liveBeforeOpen, "memory of the job is still allocated after OutputClose");
    const test::JobOutcome& current = job.context.current;
    // Closing is not tied to a finished page, so the stream must decode wherever the job stopped.
    // This has to come before the move below, because `current` refers to the outcome that is
    // moved away.
    const decoder::StreamDecode decoded = decoder::DecodeStream(current.stream.data(), current.stream.size(), current.pageStarts);
    RequireThat(decoded.ok, [&] { return "the job's stream does not decode: " + decoded.error; });
    job.sent.push_back(std::move(job.context.current));
    // A moved-from outcome has unspecified contents, so a fresh one is put in its place.
    job.context.current = test::JobOutcome{};
}

}  // namespace inkband::fuzz
