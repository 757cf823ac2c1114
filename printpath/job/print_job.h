// A whole print job from pages of tones to the printer stream: each line of
// each plane reduced to the entry's levels and packed, handed to the module
// through the job kit's driver (the exported names, as any caller), and
// every chunk written to the sink before its completion. One line of each
// stage at a time: the job runs in constant memory whatever its length.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "kit/page_index.h"
#include "kit/settings.h"
#include "printpath/stages/halftone.h"
#include "printpath/job/plane_dump.h"
#include "printpath/job/stream_counter.h"
#include "printpath/job/stream_sink.h"
#include "printpath/stages/tone_page.h"

namespace inkband::printpath {

struct PrintOptions {
    kit::ModeChoice choice;   // the settings' six selecting fields
    bool formFeed = false;     // a form-feed job
    Halftone halftone = Halftone::kErrorDiffusion;
    // When it turns non-zero (a signal handler sets it) the job stops between
    // two module calls: the stream ends on a whole command and the context is
    // closed.
    const volatile std::sig_atomic_t* stop = nullptr;
    PlaneDumpWriter* dump = nullptr;  // the planes handed over, for tests
};

struct PageInfo {
    int number = 0;       // from 1
    char entry = 'A';
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t dpi = 0;
    uint64_t offset = 0;  // stream byte where the page's commands begin
};

struct PrintEvents {
    std::function<void(const PageInfo&)> pageStarted;
    std::function<void(const PageInfo&)> pageDone;       // its end is sent and completed
    std::function<void(const PageInfo&, uint32_t linesDone, const StreamCounts&)> lineDone;
};

struct PrintResult {
    bool ok = false;
    bool stopped = false;      // the stop flag ended the job
    std::string error;         // what went wrong, for people
    int pages = 0;             // pages completed
    int64_t lines = 0;         // lines handed to the module (blank ones are left out)
    int64_t rasterBytes = 0;   // packed plane bytes of every line, blank ones too
    StreamCounts stream;
    double moduleSeconds = 0;  // time inside the module's entry points
    kit::PageIndex index;     // the pages completed
};

// The entry the choice selects, or null with `error` saying so.
const kit::CatalogEntry* EntryOrError(const kit::ModeChoice& choice, std::string& error);

// Runs the job. Nothing reaches the sink when the settings select no mode
// or the first page cannot be had or printed.
PrintResult PrintPages(PageSupplier& pages, const PrintOptions& options, StreamSink& sink,
                       const PrintEvents& events = {});

}  // namespace inkband::printpath
