// A job driven through the module's entry points by its caller, one step at
// a time, as a driver core drives it:
//
//   OpenJob      OutputOpen and the settings check (OutputInitTwo)
//   StartPage    the page's setup (OutputInitPart)
//   ProduceLine  one raster line (OutputProduceThree), then its completion
//   EndPage      OutputFlushThree, or in a form-feed job OutputFormFeedThree
//                with the page's length, then its completion
//   FinishJob    a form-feed job's last flush and its completion (nothing
//                for a standard job)
//   CloseJob     OutputClose, whatever happened before
//
// Every producing call's chunk list is checked, and its chunks go to the
// sink before the completion that lets the module reuse their buffers. The
// first failure is latched: the steps after it do nothing and return false,
// and CloseJob still closes the context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "kit/entry_points.h"

namespace inkband::kit {

enum class CallKind { kOpen, kInitTwo, kInitPart, kProduce, kComplete, kFlush, kFormFeed, kClose };

// The exported name of a call, "OutputProduceThree" and so on.
const char* CallName(CallKind call);

struct CallReport {
    CallKind call;
    int page;                 // the page's index from 0, -1 outside the pages
    int32_t lineNumber;       // the line of a kProduce call
    int16_t status;
    const ChunkList* chunks;  // the list of a producing call that succeeded, else null
};

struct ModuleJob {
    // Set before OpenJob; all optional.
    // Takes every producing call's chunks, in order, before their
    // completion; false stops the job (the chunks could not be delivered).
    // None: the chunks are dropped.
    std::function<bool(const ChunkList& chunks)> send;
    // Sees every call and its status, in order.
    std::function<void(const CallReport& report)> observe;
    // Asked when a call reports that memory ran out: true retries the call.
    std::function<bool()> retryAfterNoMemory;
    bool timed = false;  // add the time spent inside the entry points to moduleSeconds

    // The job's state.
    const EntryPoints* entry = nullptr;
    OutputContext* handle = nullptr;
    bool formFeed = false;  // the settings' flag chose a form-feed job
    int page = -1;          // the page being printed, from 0

    // The first failure: empty while the job runs through.
    std::string failure;
    CallKind failedCall = CallKind::kOpen;
    int16_t status = 0;     // the failing call's status (0 for a bad chunk list or a failed send)

    // What went through.
    std::vector<uint64_t> pageStarts;  // stream offset at which each page's calls began
    uint64_t bytes = 0;     // stream bytes sent
    int64_t chunks = 0;
    int64_t lines = 0;      // lines produced
    double moduleSeconds = 0;

    bool ok() const { return failure.empty(); }
};

// Opens a context and checks `settings`; their form-feed flag chooses the
// job's kind.
bool OpenJob(ModuleJob& job, const EntryPoints& entry, const JobSettings& settings);
// Sets up the next page with `settings` (those of the job, with the page's
// lineWidth).
bool StartPage(ModuleJob& job, const JobSettings& settings);
bool ProduceLine(ModuleJob& job, const RasterLine& line);
// Ends the page; `pageLines` is a form-feed job's page length in lines.
bool EndPage(ModuleJob& job, int32_t pageLines = 0);
bool FinishJob(ModuleJob& job);
void CloseJob(ModuleJob& job);

// Calls `visit` with each chunk's bytes, in list order.
void ForEachChunk(const ChunkList& list, const std::function<void(const unsigned char* data, uint32_t length)>& visit);

// Appends the chunks' bytes to `stream`.
void AppendChunks(const ChunkList& list, std::vector<unsigned char>& stream);

// Each chunk's bytes on their own, in list order.
std::vector<std::vector<unsigned char>> ChunkBytes(const ChunkList& list);

}  // namespace inkband::kit
