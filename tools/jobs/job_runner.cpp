/*
 * Drives the output module through a whole job and collects the stream it returns. RunJob opens a
 * context, then sets up, feeds and ends each page in turn, while Runner holds the handle and the
 * outcome that its steps share. The first failing call is recorded in that outcome and ends the
 * job. Chunk lists are copied into the outcome's stream before the completing call is made.
 */
#include "jobs/job_runner.h"

#include "jobs/guarded_buffer.h"


namespace inkband::jobs {

namespace {

// Settings are read as 16-bit fields, low byte first: bytes 0x34 0x12 give 0x1234.
int16_t Field(const JobSettings& settings, int offset) {
    return static_cast<int16_t>(settings.bytes[offset] | (settings.bytes[offset + 1] << 8));
}

struct Runner {
    OutputContext* handle = nullptr;
    JobOutcome outcome;
    NoMemoryHandler onNoMemory = nullptr;
    void* user = nullptr;

    // Calls `call` again while it reports that memory ran out and the
    // handler asks for a retry.
    template <typename Call>
    int16_t Retrying(Call call, int16_t noMemory = OUTPUT_STATUS_NO_MEMORY) {
        // `noMemory` is the status that counts as out of memory, because OutputOpen reports it
        // with a different value from the other calls. Without a handler the first status is
        // final.
        int16_t status = call();
        while (status == noMemory && onNoMemory != nullptr && onNoMemory(user)) status = call();
        return status;
    }

    // True only when this call and all checked before it succeeded. The first failure keeps its
    // status and name; later ones don't overwrite them.
    bool Check(int16_t status, const char* call) {
        if (status == 0 || outcome.status != 0) return outcome.status == 0 && status == 0;
        outcome.status = status;
        outcome.failedCall = call;
        return false;
    }

    bool Complete() { return Check(OutputCompleteThree(&handle), "OutputCompleteThree"); }

    // Translates the module's opened status to 0, the value Check takes as success.
    int16_t Open() {
        return Retrying([&] { return OutputOpen(&handle); }, OUTPUT_STATUS_OPEN_FAILED) == OUTPUT_STATUS_OPENED
                   ? int16_t{0}
                   : int16_t{OUTPUT_STATUS_OPEN_FAILED};
    }

    bool Produce(const LineInput& input) {
        RasterLine line{};
        line.lineNumber = input.lineNumber;
        // GuardedBuffer is a plain struct, so the vector may move its elements as it grows while
        // the mappings, and the pointers already put in `line`, stay valid.
        std::vector<GuardedBuffer> buffers;
        for (std::size_t i = 0; i < input.planes.size() && i < 5; ++i) {
            const PlaneBytes& plane = input.planes[i];
            PlaneLine& out = line.planes[i];
            out.pixelCount = plane.pixelCount;
            out.leadingBlank = plane.leadingBlank;
            out.trailingBlank = plane.trailingBlank;
            // An absent plane still passes its pixel and blank counts, but gets no data pointer.
            if (!plane.present) continue;
            // Exactly the caller's bytes, flush against a guard page: a read
            // or write past them faults.
            buffers.push_back(AllocateGuarded(plane.bytes.data(), plane.bytes.size()));
            out.data = buffers.back().bytes;
        }
        ChunkList* list = nullptr;
        // The guarded buffers stay mapped through all retries and are released once the call has
        // finally returned, whether it succeeded or not.
        const bool ok = Check(Retrying([&] { return OutputProduceThree(&handle, &line, &list); }),
                              "OutputProduceThree");
        if (ok) outcome.chunks += GatherChunks(list, outcome.stream);
        for (GuardedBuffer& buffer : buffers) ReleaseGuarded(buffer);
        if (ok) ++outcome.lines;
        return ok && Complete();
    }
};

}  // namespace

// Appends the chunks in list order and returns their number. `list` must not be null, so callers
// use it only after a successful call.
int64_t GatherChunks(const ChunkList* list, std::vector<unsigned char>& stream) {
    for (int16_t i = 0; i < list->count; ++i) {
        const Chunk& chunk = list->chunks[i];
        stream.insert(stream.end(), chunk.data, chunk.data + chunk.length);
    }
    return list->count;
}

JobOutcome RunJob(const JobSettings& settings, const std::vector<PageInput>& pages, NoMemoryHandler onNoMemory,
                  void* user) {
    Runner run;
    run.onNoMemory = onNoMemory;
    run.user = user;
    const bool formFeed = Field(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
    if (run.Check(run.Open(), "OutputOpen") &&
        run.Check(OutputInitTwo(&run.handle, &settings, OUTPUT_SETTINGS_SIZE), "OutputInitTwo")) {
        for (const PageInput& page : pages) {
            // Taken before the page's set-up, so it is the offset of the page's first byte; a page
            // that then fails still has its entry.
            run.outcome.pageStarts.push_back(run.outcome.stream.size());
            if (!run.Check(run.Retrying([&] { return OutputInitPart(&run.handle, &settings); }), "OutputInitPart")) {
                break;
            }
            bool ok = true;
            for (const LineInput& line : page.lines) {
                if (!(ok = run.Produce(line))) break;
            }
            if (!ok) break;
            ChunkList* list = nullptr;
            const int16_t status = run.Retrying([&] {
                return formFeed ? OutputFormFeedThree(&run.handle, &list, page.pageLines)
                                : OutputFlushThree(&run.handle, &list);
            });
            if (!run.Check(status, formFeed ? "OutputFormFeedThree" : "OutputFlushThree")) break;
            run.outcome.chunks += GatherChunks(list, run.outcome.stream);
            if (!run.Complete()) break;
        }
        // In a form-feed job the pages end with form feeds, so one flush follows the last page. It
        // also runs when there are no pages.
        if (formFeed && run.outcome.status == 0) {
            ChunkList* list = nullptr;
            if (run.Check(run.Retrying([&] { return OutputFlushThree(&run.handle, &list); }), "OutputFlushThree")) {
                run.outcome.chunks += GatherChunks(list, run.outcome.stream);
                run.Complete();
            }
        }
    }
    // Reached on every path, including a failed open.
    OutputClose(&run.handle);
    // A member is not moved implicitly on return, so without std::move the whole stream would be
    // copied.
    return std::move(run.outcome);
}

}  // namespace inkband::jobs
