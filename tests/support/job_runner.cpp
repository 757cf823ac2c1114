#include "support/job_runner.h"

#include "kit/entry_points.h"
#include "kit/module_job.h"
#include "support/guarded_buffer.h"

namespace inkband::test {

using namespace kit;

namespace {

// Produces `input` with every present plane in a buffer of exactly its bytes,
// flush against a guard page: a read or write past them faults.
bool ProduceGuarded(kit::ModuleJob& job, const LineInput& input) {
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
    const bool ok = ProduceLine(job, line);
    for (GuardedBuffer& buffer : buffers) ReleaseGuarded(buffer);
    return ok;
}

}  // namespace

int64_t GatherChunks(const ChunkList* list, std::vector<unsigned char>& stream) {
    AppendChunks(*list, stream);
    return list->count;
}

JobOutcome RunGuardedJob(const JobSettings& settings, const std::vector<PageInput>& pages, NoMemoryHandler onNoMemory,
                  void* user) {
    JobOutcome outcome;
    ModuleJob job;
    job.send = [&](const ChunkList& list) {
        AppendChunks(list, outcome.stream);
        return true;
    };
    if (onNoMemory != nullptr) job.retryAfterNoMemory = [&] { return onNoMemory(user); };

    const EntryPoints entry = LinkedEntryPoints();
    if (OpenJob(job, entry, settings)) {
        for (const PageInput& page : pages) {
            if (!StartPage(job, settings)) break;
            for (const LineInput& line : page.lines) {
                if (!ProduceGuarded(job, line)) break;
            }
            if (!EndPage(job, page.pageLines)) break;
        }
        FinishJob(job);
    }
    CloseJob(job);
    if (!job.ok()) {
        outcome.failure = job.failure;
        outcome.status = job.status;
        outcome.failedCall = CallName(job.failedCall);
    }
    outcome.pageStarts.assign(job.pageStarts.begin(), job.pageStarts.end());
    outcome.chunks = job.chunks;
    outcome.lines = job.lines;
    return outcome;
}

}  // namespace inkband::test
