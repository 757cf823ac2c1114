/*
 * Drives one job through a table of entry points and keeps its progress and its first failure in
 * the ModuleJob that the steps share. Calls that return only a status go through Expect, while
 * lines, flushes and form feeds go through Deliver, which checks the returned list, sends it,
 * counts it and completes it. Retrying and Timed wrap the entry points themselves, so repeated
 * attempts and clock reads stay apart from the judging of a status. OpenJob has to come first,
 * because it stores the table that the later steps call through.
 */
#include "kit/module_job.h"

#include <chrono>

#include "kit/settings.h"

namespace inkband::kit {

namespace {

using Clock = std::chrono::steady_clock;

// What a chunk list holds that a module must never hand out: nothing, or
// the bytes it covers. The check runs on every line, so it builds no text;
// ChunkListProblem says what is wrong.
struct ListCheck {
    enum Fault { kSound, kNoList, kBadCount, kBadChunk } fault;
    int chunk;       // the bad chunk
    uint64_t bytes;  // of a sound list
};

// A sound list may be empty: a count of 0 passes even when `chunks` is null, and gives 0 bytes.
// Each chunk needs an address and a length of 1 to 65535, and the first one without them ends the
// check with its index. The sum cannot overflow, since fewer than 2^31 chunks of less than 2^16
// bytes stay below 2^47.
inline ListCheck CheckChunkList(const ChunkList* list) {
    if (list == nullptr) return {ListCheck::kNoList, 0, 0};
    if (list->count < 0 || (list->count > 0 && list->chunks == nullptr)) return {ListCheck::kBadCount, 0, 0};
    uint64_t bytes = 0;
    for (int i = 0; i < list->count; ++i) {
        const Chunk& chunk = list->chunks[i];
        if (chunk.data == nullptr || chunk.length == 0 || chunk.length >= 65536) return {ListCheck::kBadChunk, i, 0};
        bytes += chunk.length;
    }
    return {ListCheck::kSound, 0, bytes};
}

// `check` must come from this same, unchanged list, because its fault decides what may be read:
// the count only when the list is not null, a chunk only when the array is there. A text with a
// positive count, such as "3 chunks", means that the array was null.
std::string ChunkListProblem(const ChunkList* list, const ListCheck& check) {
    switch (check.fault) {
        case ListCheck::kNoList: return "no chunk list";
        case ListCheck::kBadCount: return "a chunk list of " + std::to_string(list->count) + " chunks";
        case ListCheck::kBadChunk: {
            const Chunk& chunk = list->chunks[check.chunk];
            return "chunk " + std::to_string(check.chunk) + " of length " + std::to_string(chunk.length) +
                   (chunk.data == nullptr ? " at null" : "");
        }
        case ListCheck::kSound: break;
    }
    return "";
}

template <typename Call>
int16_t Timed(ModuleJob& job, Call call) {
    // The untimed path reads no clock. A timed call adds only its own span, so the total leaves
    // out the sink, the observer and the retry hook.
    if (!job.timed) return call();
    const Clock::time_point start = Clock::now();
    const int16_t status = call();
    job.moduleSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    return status;
}

// Runs `call` until it stops reporting `noMemory` or the job stops retrying.
template <typename Call>
int16_t Retrying(ModuleJob& job, Call call, int16_t noMemory = OUTPUT_STATUS_NO_MEMORY) {
    int16_t status = Timed(job, call);
    while (status == noMemory && job.retryAfterNoMemory && job.retryAfterNoMemory()) status = Timed(job, call);
    return status;
}

inline void Report(ModuleJob& job, CallKind call, int32_t lineNumber, int16_t status, const ChunkList* list) {
    if (job.observe) job.observe(CallReport{call, job.page, lineNumber, status, list});
}

// `what` must not be empty, because ok() judges by the text alone. The result is false even for a
// later failure that is not recorded, so callers can return it directly.
bool Fail(ModuleJob& job, CallKind call, int16_t status, const std::string& what) {
    if (job.ok()) {
        job.failure = what;
        job.failedCall = call;
        job.status = status;
    }
    return false;
}

// The failures, out of the way of the calls that succeed: every line takes
// these paths' checks, and only a failing one builds a text.
[[gnu::noinline, gnu::cold]] bool FailStatus(ModuleJob& job, CallKind call, int16_t status) {
    return Fail(job, call, status, std::string(CallName(call)) + " returned " + std::to_string(status));
}

[[gnu::noinline, gnu::cold]] bool FailChunkList(ModuleJob& job, CallKind call, const ChunkList* list, const ListCheck& check) {
    return Fail(job, call, 0, std::string(CallName(call)) + " returned " + ChunkListProblem(list, check));
}

[[gnu::noinline, gnu::cold]] bool FailSend(ModuleJob& job, CallKind call) {
    return Fail(job, call, 0, "the chunks could not be sent");
}

// A call with a plain status: `expected` or a failure.
inline bool Expect(ModuleJob& job, CallKind call, int16_t status, int16_t expected = OUTPUT_STATUS_OK) {
    Report(job, call, 0, status, nullptr);
    return status == expected || FailStatus(job, call, status);
}

// A producing call: its list is checked, sent, then completed. A job that
// nobody watches (no timing, no observer, no retries) takes the path
// without their checks, since every line takes it.
template <bool kWatched = true>
inline bool Deliver(ModuleJob& job, CallKind call, int32_t lineNumber, int16_t status, const ChunkList* list) {
    // The observer is told before the list is checked, so along with an OK status it can still be
    // given a null or unsound list.
    if constexpr (kWatched) Report(job, call, lineNumber, status, status == OUTPUT_STATUS_OK ? list : nullptr);
    if (status != OUTPUT_STATUS_OK) return FailStatus(job, call, status);
    const ListCheck check = CheckChunkList(list);
    if (check.fault != ListCheck::kSound) return FailChunkList(job, call, list, check);
    if (job.send && !job.send(*list)) return FailSend(job, call);
    // Counted after the send but before the completion: if the completion fails, `bytes` and
    // `chunks` include this list while `lines` leaves its line out.
    job.bytes += check.bytes;
    job.chunks += list->count;
    if constexpr (!kWatched) {
        const int16_t completed = job.entry->completeThree(&job.handle);
        return completed == OUTPUT_STATUS_OK || FailStatus(job, CallKind::kComplete, completed);
    }
    return Expect(job, CallKind::kComplete, Timed(job, [&] { return job.entry->completeThree(&job.handle); }));
}

template <bool kWatched>
bool Produce(ModuleJob& job, const RasterLine& line) {
    // Starts as null so that a call which reports OK without setting it ends as "no chunk list"
    // rather than as a read through a stray pointer.
    ChunkList* list = nullptr;
    const auto produce = [&] { return job.entry->produceThree(&job.handle, &line, &list); };
    int16_t status = 0;
    if constexpr (kWatched) {
        status = Retrying(job, produce);
    } else {
        status = produce();
    }
    if (!Deliver<kWatched>(job, CallKind::kProduce, line.lineNumber, status, list)) return false;
    ++job.lines;
    return true;
}

// The page end of either kind, or the last flush of a form-feed job.
bool End(ModuleJob& job, bool formFeed, int32_t pageLines) {
    ChunkList* list = nullptr;
    const int16_t status = Retrying(job, [&] {
        return formFeed ? job.entry->formFeedThree(&job.handle, &list, pageLines) : job.entry->flushThree(&job.handle, &list);
    });
    return Deliver(job, formFeed ? CallKind::kFormFeed : CallKind::kFlush, 0, status, list);
}

}  // namespace

const char* CallName(CallKind call) {
    switch (call) {
        case CallKind::kOpen: return "OutputOpen";
        case CallKind::kInitTwo: return "OutputInitTwo";
        case CallKind::kInitPart: return "OutputInitPart";
        case CallKind::kProduce: return "OutputProduceThree";
        case CallKind::kComplete: return "OutputCompleteThree";
        case CallKind::kFlush: return "OutputFlushThree";
        case CallKind::kFormFeed: return "OutputFormFeedThree";
        case CallKind::kClose: return "OutputClose";
    }
    return "?";
}

bool OpenJob(ModuleJob& job, const EntryPoints& entry, const JobSettings& settings) {
    // Only the address is kept, so `entry` must outlive the job, up to and including CloseJob.
    job.entry = &entry;
    job.formFeed = GetField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
    // Opening has its own status for the case that is worth retrying, so it replaces the default
    // one here.
    const int16_t opened = Retrying(job, [&] { return entry.open(&job.handle); }, OUTPUT_STATUS_OPEN_FAILED);
    return Expect(job, CallKind::kOpen, opened, OUTPUT_STATUS_OPENED) &&
           Expect(job, CallKind::kInitTwo,
                  Timed(job, [&] { return entry.initTwo(&job.handle, &settings, OUTPUT_SETTINGS_SIZE); }));
}

bool StartPage(ModuleJob& job, const JobSettings& settings) {
    if (!job.ok()) return false;
    job.page = static_cast<int>(job.pageStarts.size());
    // `bytes` holds what has been sent so far, which is this page's offset: if page 0 sent 1200
    // bytes, page 1 records 1200 and `pageStarts` becomes {0, 1200}. The index above is taken
    // before this push, so the first page is 0.
    job.pageStarts.push_back(job.bytes);
    return Expect(job, CallKind::kInitPart, Retrying(job, [&] { return job.entry->initPart(&job.handle, &settings); }));
}

bool ProduceLine(ModuleJob& job, const RasterLine& line) {
    if (!job.ok()) return false;
    // Whatever the watched path alone does must be named in this condition. A further hook that is
    // missing here would be skipped for lines whenever the other three are off.
    if (job.timed || job.observe || job.retryAfterNoMemory) return Produce<true>(job, line);
    return Produce<false>(job, line);
}

bool EndPage(ModuleJob& job, int32_t pageLines) {
    if (!job.ok()) return false;
    return End(job, job.formFeed, job.formFeed ? pageLines : 0);
}

bool FinishJob(ModuleJob& job) {
    if (!job.ok()) return false;
    // Set before the flush, so that the reports of the flush and of its completion carry -1 and
    // not the last page's index.
    job.page = -1;
    return !job.formFeed || End(job, false, 0);
}

void CloseJob(ModuleJob& job) {
    if (job.entry == nullptr) return;
    job.page = -1;
    Timed(job, [&] {
        job.entry->close(&job.handle);
        return int16_t{0};
    });
    Report(job, CallKind::kClose, 0, 0, nullptr);
}

void ForEachChunk(const ChunkList& list, const std::function<void(const unsigned char*, uint32_t)>& visit) {
    for (int i = 0; i < list.count; ++i) visit(list.chunks[i].data, list.chunks[i].length);
}

void AppendChunks(const ChunkList& list, std::vector<unsigned char>& stream) {
    ForEachChunk(list, [&](const unsigned char* data, uint32_t length) { stream.insert(stream.end(), data, data + length); });
}

std::vector<std::vector<unsigned char>> ChunkBytes(const ChunkList& list) {
    std::vector<std::vector<unsigned char>> chunks;
    ForEachChunk(list, [&](const unsigned char* data, uint32_t length) { chunks.emplace_back(data, data + length); });
    return chunks;
}

}  // namespace inkband::kit
