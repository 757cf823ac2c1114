// One inspection of a printer stream: the stream is read once, as it comes,
// in pieces of a fixed size, and judged (job_check.h); each page is
// described as it ends, and the verdict comes last. When pictures are asked
// for and the job is complete, the stream is read a second time to paint
// them (page_pictures.h), every picture's size checked before the first is
// begun. Memory does not grow with the stream's length.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "inspection/job_check.h"
#include "inspection/page_pictures.h"
#include "kit/mode_catalog.h"
#include "kit/page_index.h"

namespace inkband::inspect {

// Where the stream's bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `capacity` bytes into `buffer`; `count` 0 at the end. False with
    // `error` when the bytes cannot be read.
    virtual bool Read(unsigned char* buffer, std::size_t capacity, std::size_t& count, std::string& error) = 0;
    // Back to the first byte, for a second reading.
    virtual bool Rewind(std::string& error) = 0;
};

// A file opened for reading; null with `error` (the file and the system's
// reason) when it cannot be, or when it is a folder.
std::unique_ptr<ByteSource> OpenStreamFile(const std::string& path, std::string& error);

struct InspectOptions {
    std::string name;                           // how the stream is named in the verdict
    const kit::PageIndex* index = nullptr;
    bool formFeed = false;                      // a form-feed job, without an index
    const kit::CatalogEntry* entry = nullptr;  // every page's entry, without an index
    std::optional<PictureOptions> pictures;
    // When it turns non-zero (a signal handler sets it), the reading stops
    // between two pieces and the inspection fails; may be null.
    const volatile std::sig_atomic_t* stop = nullptr;
};

enum class Verdict {
    kComplete,    // one whole job
    kIncomplete,  // the stream stops before the job's end (or holds nothing)
    kBroken,      // a rule broken
    kFailed,      // the stream could not be read, or a picture not written
};

struct InspectResult {
    Verdict verdict = Verdict::kFailed;
    std::string message;    // the verdict line, or what failed
    uint64_t bytesRead = 0;
};

// Writes each page's description and the verdict line to `out`.
InspectResult Inspect(ByteSource& source, const InspectOptions& options, std::ostream& out);

}  // namespace inkband::inspect
