// Whole jobs from lines given as bytes, through the module this program is
// linked with: a module job (kit/module_job.h) with each line's planes
// copied into buffers of their exact size that end at a guard page, and the
// stream gathered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inkband/output.h"

namespace inkband::test {

// One plane of a caller's line: packed pixel bytes, or none (a null plane).
struct PlaneBytes {
    bool present = false;
    std::vector<unsigned char> bytes;
    int16_t pixelCount = 0;
    int16_t leadingBlank = 0;
    int16_t trailingBlank = 0;
};

struct LineInput {
    int32_t lineNumber = 0;
    std::vector<PlaneBytes> planes;  // input planes of the job's mode
};

struct PageInput {
    std::vector<LineInput> lines;    // in rising line order
    int32_t pageLines = 0;           // page length for a form feed
};

// What a test's job sent, and how it ended.
struct JobOutcome {
    std::string failure;             // empty when the job ran through
    int16_t status = 0;              // first failing status, 0 when the job ran through
    std::string failedCall;          // which call failed
    std::vector<unsigned char> stream;
    std::string calls;               // the loader jobs' list of calls
    std::vector<std::size_t> pageStarts;  // stream offset where each page begins
    int64_t chunks = 0;
    int64_t lines = 0;
};

// Called when a call reports that memory ran out; true retries the call.
using NoMemoryHandler = bool (*)(void* user);

// Runs a job; the form-feed flag of `settings` picks the job kind. Each
// line's bytes are copied into a buffer of their exact size, since the
// module may rewrite them in place.
JobOutcome RunGuardedJob(const JobSettings& settings, const std::vector<PageInput>& pages,
                         NoMemoryHandler onNoMemory = nullptr, void* user = nullptr);

// Appends the chunks of `list` to `stream`; returns how many there were.
int64_t GatherChunks(const ChunkList* list, std::vector<unsigned char>& stream);

}  // namespace inkband::test
