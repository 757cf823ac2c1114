// Drives whole jobs through the module's entry points as a driver core would:
// one context, the settings check, per page a page setup, a produce/complete
// pair per line and the page end with its completion, and for a form-feed
// job the final flush; the context is closed in any case. Every producing
// call's chunk list is checked and handed to the caller's sink before the
// completion that invalidates it.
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
    int page;                 // page index, -1 outside the pages
    int32_t lineNumber;       // the line of a kProduce call
    int16_t status;
    const ChunkList* chunks;  // the list of a producing call that succeeded, else null
};

// Hands one raster line to the driver; false once the job has stopped.
using LineSink = std::function<bool(const RasterLine& line)>;

// What a job's next page is: one to print, none (the job ends), or a reason
// to stop the job.
enum class PageStart { kPage, kNoMorePages, kStop };

struct JobScript {
    JobSettings settings{};
    int pages = 1;
    // Asked before each page's setup, with `settings` holding script.settings
    // to adjust for the page (its lineWidth); it says whether there is such a
    // page. Empty: `pages` pages, each with script.settings.
    std::function<PageStart(int page, JobSettings& settings)> beginPage;
    // Told when a page's end and its completion went through. Optional.
    std::function<void(int page)> pageDone;
    // Gives page `page`'s lines in rising order to `produce`, stopping when it
    // returns false; returns false to stop the job. Empty: pages without lines.
    std::function<bool(int page, const LineSink& produce)> lines;
    // A form-feed job's page length in lines; empty: 0.
    std::function<int32_t(int page)> pageLines;
    // Takes every producing call's chunks, in order, before its completion;
    // false stops the job (the chunks could not be delivered). Empty: dropped.
    std::function<bool(const ChunkList& chunks)> send;
    // Sees every call and its status, in order. Optional.
    std::function<void(const CallReport& report)> observe;
    // Asked when a call reports that memory ran out: true retries the call.
    // Empty: no retry.
    std::function<bool()> retryAfterNoMemory;
};

struct JobResult {
    std::string failure;        // empty when the job ran through
    CallKind failedCall = CallKind::kOpen;
    int16_t status = 0;         // the failing call's status (0 for a bad chunk list or a failed send)
    std::vector<uint64_t> pageStarts;  // stream offset at which each page's calls began
    uint64_t bytes = 0;         // stream bytes sent
    int64_t chunks = 0;
    int64_t lines = 0;          // lines produced
    double moduleSeconds = 0;   // time spent inside the entry points

    bool ok() const { return failure.empty(); }
};

// The form-feed flag of `script.settings` chooses the job kind.
JobResult DriveJob(const EntryPoints& entry, const JobScript& script);

// Calls `visit` with each chunk's bytes, in list order.
void ForEachChunk(const ChunkList& list, const std::function<void(const unsigned char* data, uint32_t length)>& visit);

// Appends the chunks' bytes to `stream`.
void AppendChunks(const ChunkList& list, std::vector<unsigned char>& stream);

// Each chunk's bytes on their own, in list order.
std::vector<std::vector<unsigned char>> ChunkBytes(const ChunkList& list);

}  // namespace inkband::kit
