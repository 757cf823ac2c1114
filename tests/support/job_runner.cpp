#include "support/job_runner.h"

#include "kit/entry_points.h"
#include "support/guarded_buffer.h"
#include "kit/module_job.h"

namespace inkband::kit {

namespace {

// Produces `input` with every present plane in a buffer of exactly its bytes,
// flush against a guard page: a read or write past them faults.
bool ProduceGuarded(const LineInput& input, const LineSink& produce) {
    RasterLine line{};
    line.lineNumber = input.lineNumber;
    std::vector<GuardedBuffer> buffers;
    for (std::size_t i = 0; i < input.planes.size() && i < 5; ++i) {
        const PlaneBytes& plane = input.planes[i];
        PlaneLine& out = line.planes[i];
        out.pixelCount = plane.pixelCount;
        out.leadingBlank = plane.leadingBlank;
        out.trailingBlank = plane.trailingBlank;
        if (!plane.present) continue;
        buffers.push_back(AllocateGuarded(plane.bytes.data(), plane.bytes.size()));
        out.data = buffers.back().bytes;
    }
    const bool ok = produce(line);
    for (GuardedBuffer& buffer : buffers) ReleaseGuarded(buffer);
    return ok;
}

}  // namespace

int64_t GatherChunks(const ChunkList* list, std::vector<unsigned char>& stream) {
    AppendChunks(*list, stream);
    return list->count;
}

JobOutcome RunJob(const JobSettings& settings, const std::vector<PageInput>& pages, NoMemoryHandler onNoMemory,
                  void* user) {
    JobOutcome outcome;
    JobScript script;
    script.settings = settings;
    script.pages = static_cast<int>(pages.size());
    script.lines = [&](int page, const LineSink& produce) {
        for (const LineInput& line : pages[static_cast<std::size_t>(page)].lines) {
            if (!ProduceGuarded(line, produce)) return false;
        }
        return true;
    };
    script.pageLines = [&](int page) { return pages[static_cast<std::size_t>(page)].pageLines; };
    script.send = [&](const ChunkList& list) {
        AppendChunks(list, outcome.stream);
        return true;
    };
    if (onNoMemory != nullptr) script.retryAfterNoMemory = [&] { return onNoMemory(user); };

    const JobResult result = DriveJob(LinkedEntryPoints(), script);
    if (!result.ok()) {
        outcome.status = result.status;
        outcome.failedCall = CallName(result.failedCall);
    }
    outcome.pageStarts.assign(result.pageStarts.begin(), result.pageStarts.end());
    outcome.chunks = result.chunks;
    outcome.lines = result.lines;
    return outcome;
}

}  // namespace inkband::kit
