#include "kit/module_job.h"

#include <chrono>

#include "kit/settings.h"

namespace inkband::kit {

namespace {

// A problem with a chunk list that a module must never hand out; empty when
// the list is sound.
std::string ChunkListProblem(const ChunkList* list) {
    if (list == nullptr) return "no chunk list";
    if (list->count < 0 || (list->count > 0 && list->chunks == nullptr)) {
        return "a chunk list of " + std::to_string(list->count) + " chunks";
    }
    for (int i = 0; i < list->count; ++i) {
        const Chunk& chunk = list->chunks[i];
        if (chunk.data == nullptr || chunk.length == 0 || chunk.length >= 65536) {
            return "chunk " + std::to_string(i) + " of length " + std::to_string(chunk.length) +
                   (chunk.data == nullptr ? " at null" : "");
        }
    }
    return "";
}

struct Driver {
    const EntryPoints& entry;
    const JobScript& script;
    OutputContext* handle = nullptr;
    JobResult result;
    int page = -1;

    using Clock = std::chrono::steady_clock;

    template <typename Call>
    int16_t Timed(Call call) {
        const Clock::time_point start = Clock::now();
        const int16_t status = call();
        result.moduleSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        return status;
    }

    // Runs `call` until it stops reporting `noMemory` or the script stops
    // retrying.
    template <typename Call>
    int16_t Retrying(Call call, int16_t noMemory = OUTPUT_STATUS_NO_MEMORY) {
        int16_t status = Timed(call);
        while (status == noMemory && script.retryAfterNoMemory && script.retryAfterNoMemory()) status = Timed(call);
        return status;
    }

    void Report(CallKind call, int32_t lineNumber, int16_t status, const ChunkList* list) {
        if (script.observe) script.observe(CallReport{call, page, lineNumber, status, list});
    }

    bool Fail(CallKind call, int16_t status, const std::string& what) {
        if (result.ok()) {
            result.failure = what;
            result.failedCall = call;
            result.status = status;
        }
        return false;
    }

    // A call with a plain status: `expected` or a failure.
    bool Expect(CallKind call, int16_t status, int16_t expected = OUTPUT_STATUS_OK) {
        Report(call, 0, status, nullptr);
        if (status == expected) return true;
        return Fail(call, status, std::string(CallName(call)) + " returned " + std::to_string(status));
    }

    // A producing call: its list is checked, sent, then completed.
    bool Deliver(CallKind call, int32_t lineNumber, int16_t status, const ChunkList* list) {
        Report(call, lineNumber, status, status == OUTPUT_STATUS_OK ? list : nullptr);
        if (status != OUTPUT_STATUS_OK) {
            return Fail(call, status, std::string(CallName(call)) + " returned " + std::to_string(status));
        }
        const std::string problem = ChunkListProblem(list);
        if (!problem.empty()) return Fail(call, 0, std::string(CallName(call)) + " returned " + problem);
        if (script.send && !script.send(*list)) return Fail(call, 0, "the chunks could not be sent");
        for (int i = 0; i < list->count; ++i) result.bytes += list->chunks[i].length;
        result.chunks += list->count;
        return Expect(CallKind::kComplete, Timed([&] { return entry.completeThree(&handle); }));
    }

    bool Produce(const RasterLine& line) {
        if (!result.ok()) return false;
        ChunkList* list = nullptr;
        const int16_t status = Retrying([&] { return entry.produceThree(&handle, &line, &list); });
        if (!Deliver(CallKind::kProduce, line.lineNumber, status, list)) return false;
        ++result.lines;
        return true;
    }

    bool EndPage(bool formFeed) {
        ChunkList* list = nullptr;
        const int32_t pageLines = formFeed && script.pageLines ? script.pageLines(page) : 0;
        const int16_t status = Retrying([&] {
            return formFeed ? entry.formFeedThree(&handle, &list, pageLines) : entry.flushThree(&handle, &list);
        });
        return Deliver(formFeed ? CallKind::kFormFeed : CallKind::kFlush, 0, status, list);
    }

    bool Page(bool formFeed, const JobSettings& settings) {
        result.pageStarts.push_back(result.bytes);
        const int16_t setUp = Retrying([&] { return entry.initPart(&handle, &settings); });
        if (!Expect(CallKind::kInitPart, setUp)) return false;
        if (script.lines) {
            const LineSink produce = [this](const RasterLine& line) { return Produce(line); };
            if (!script.lines(page, produce)) {
                return result.ok() ? Fail(CallKind::kProduce, 0, "the job's lines stopped") : false;
            }
            if (!result.ok()) return false;
        }
        if (!EndPage(formFeed)) return false;
        if (script.pageDone) script.pageDone(page);
        return true;
    }

    // The next page's settings: false when the job has no further page (or
    // is stopped, which fails it).
    bool NextPage(JobSettings& settings) {
        settings = script.settings;
        if (!script.beginPage) return page < script.pages;
        switch (script.beginPage(page, settings)) {
            case PageStart::kPage: return true;
            case PageStart::kNoMorePages: return false;
            case PageStart::kStop: break;
        }
        return Fail(CallKind::kInitPart, 0, "the job's pages stopped");
    }

    void Run() {
        const bool formFeed = GetField(script.settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
        const int16_t opened = Retrying([&] { return entry.open(&handle); }, OUTPUT_STATUS_OPEN_FAILED);
        bool ok = Expect(CallKind::kOpen, opened, OUTPUT_STATUS_OPENED) &&
                  Expect(CallKind::kInitTwo, Timed([&] {
                             return entry.initTwo(&handle, &script.settings, OUTPUT_SETTINGS_SIZE);
                         }));
        JobSettings settings{};
        for (page = 0; ok && NextPage(settings); ++page) ok = Page(formFeed, settings);
        ok = ok && result.ok();
        page = -1;
        if (ok && formFeed) EndPage(false);
        Timed([&] {
            entry.close(&handle);
            return int16_t{0};
        });
        Report(CallKind::kClose, 0, 0, nullptr);
    }
};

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

JobResult DriveJob(const EntryPoints& entry, const JobScript& script) {
    Driver driver{entry, script, nullptr, JobResult{}, -1};
    driver.Run();
    return std::move(driver.result);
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
