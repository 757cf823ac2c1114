// A print job: a page's lines in, the printer stream out, pushed one line at
// a time by whoever owns the loop (a program over a raster source, or a host
// that gets the lines in callbacks):
//
//   StartJob       opens the module's context for the request's entry and
//                  checks the settings
//   StartPage      a page of raster lines in `format`: colour, levels and
//                  packing set up for it (StartTonePage: a page that comes
//                  as tones per plane, such as the built-in page)
//   WriteLine      the page's next raster line, from the top (WriteTones:
//                  the next line of a tone page)
//   EndPage        the page's end (a flush or a form feed)
//   EndJob         the job's end and the context closed: the result
//
// Each line goes through the stages (colour, levels, packing), is handed to
// the module (kit/module_job.h), and every chunk reaches the sink before the
// completion that reuses its buffer. One line of each stage at a time: the
// job runs in constant memory whatever its length. The first failure (a
// stage, the module, the sink, the stop flag) is latched: every step after
// it returns false and does nothing, and EndPage and EndJob report it.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/line_limits.h"
#include "kit/mode_catalog.h"
#include "kit/module_job.h"
#include "kit/page_index.h"
#include "kit/settings.h"
#include "printpath/job/page_ranges.h"
#include "printpath/job/stream_counter.h"
#include "printpath/job/stream_sink.h"
#include "printpath/sources/paper_sizes.h"
#include "printpath/sources/raster_format.h"
#include "printpath/stages/colour.h"
#include "printpath/stages/halftone.h"
#include "printpath/stages/packing.h"

namespace inkband::printpath {

// What a job asks for, from a command line or a print queue's options.
struct PrintRequest {
    kit::ModeChoice choice;  // the settings' six selecting fields
    bool formFeed = false;   // a form-feed job
    Halftone halftone = Halftone::kErrorDiffusion;
    PageRanges pages;        // the pages that print, counted over the whole job
    // Ink to the sheet's edges; otherwise what a raster page has in the
    // sheet's unprintable margins (paper_sizes.h) is cut.
    bool borderless = false;
    // Black ink alone, greys from colours by their luminance (colour.h),
    // whatever inks the entry has.
    bool grey = false;
};

// The entry the choice selects, or null with `error` saying so.
const kit::CatalogEntry* EntryOrError(const kit::ModeChoice& choice, std::string& error);

// "page 2 has marks in the sheet's unprintable margins ...": the pages of
// `pages`, that their marks there were cut, and what keeps them (`fit`,
// the option or setting that scales the page to fit).
std::string MarksCutText(const std::vector<int>& pages, const std::string& fit);

struct PageInfo {
    int number = 0;       // from 1
    char entry = 'A';
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t dpi = 0;
    uint64_t offset = 0;  // stream byte where the page's commands begin
    bool marksCut = false;  // it had marks in the unprintable margins, cut
};

struct PrintEvents {
    std::function<void(const PageInfo&)> pageStarted;
    std::function<void(const PageInfo&)> pageDone;  // its end is sent and completed
    std::function<void(const PageInfo&, uint32_t linesDone, const StreamCounts&)> lineDone;
    // Each line as it is handed to the module (blank lines are not), before
    // the module may rewrite its bytes.
    std::function<void(const PageInfo&, const RasterLine&)> lineSent;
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
    kit::PageIndex index;      // the pages completed
    std::vector<int> cutPages; // the pages whose marks in the margins were cut
};

// One page's stages, one line of each.
struct PageStages {
    std::unique_ptr<ColourConverter> colour;  // raster pages only
    std::vector<std::vector<unsigned char>> tones;  // raster pages only: the colour stage's
    std::vector<unsigned char*> tonePointers;
    std::vector<const unsigned char*> reduced;  // the tones to reduce: null for a blank plane
    Span inked{0, -1};  // raster pages: the sheet's pixels whose tones may not be 0
    std::vector<std::vector<unsigned char>> levels;
    std::vector<unsigned char*> levelPointers;
    std::vector<Span> spans;
    std::unique_ptr<LineHalftoner> halftoner;
    std::vector<PlanePacker> packers;
    std::vector<bool> blank;
    uint32_t top = 0;    // the sheet's line of the first line given
    uint32_t left = 0;   // raster pages: the sheet's pixel of the first pixel given
    uint32_t lines = 0;  // lines the page is given
    bool cut = false;    // tones outside `box` are cut (raster pages)
    PrintableBox box;    // the sheet's printable area
};

struct PrintJob {
    // Set before StartJob; optional.
    PrintEvents events;
    // When it turns non-zero (a signal handler sets it) the job stops before
    // its next module call: the stream ends on a whole command and the
    // context is closed.
    const volatile std::sig_atomic_t* stop = nullptr;

    // The job's state.
    PrintRequest request;
    const kit::CatalogEntry* entry = nullptr;  // resolved once, by the caller
    kit::LineLimit limit;
    StreamSink* sink = nullptr;
    kit::ModuleJob module;
    JobSettings settings{};
    bool pageOpen = false;
    bool skipping = false;  // the open page is not one of the request's pages
    int64_t pagesOffered = 0;
    PageInfo page;
    uint32_t nextLine = 0;  // of the open page
    uint32_t firstWidth = 0;
    PageStages stages;
    PrintResult result;
};

// Starts the job for `entry` (the one the request's choice selects); the
// sink stays the caller's and must outlive the job. Nothing reaches it
// before the first line with ink. The job stays where it is from here on:
// the module job's sink refers to it.
bool StartJob(PrintJob& job, const PrintRequest& request, const kit::CatalogEntry& entry, StreamSink& sink);

// A page of raster lines in `format` (its width, height and resolution
// included); refused when it has no pixels or lines wider than the entry
// takes, or, in a form-feed job, wider than the first page.
bool StartPage(PrintJob& job, const PageFormat& format);
// A page of tone lines, one per input plane of the entry.
bool StartTonePage(PrintJob& job, uint32_t width, uint32_t height, uint32_t dpi);

// The next line of a raster page: format.bytesPerLine bytes.
bool WriteLine(PrintJob& job, const unsigned char* line);
// The next line of a tone page: `width` tones (0 no ink to 255 full ink)
// for each input plane.
bool WriteTones(PrintJob& job, const unsigned char* const* tones);

// Ends the page, whose lines must all have been written.
bool EndPage(PrintJob& job);

// Latches a failure that comes from outside the job (a source that breaks
// off); what it says is the job's error.
void FailJob(PrintJob& job, const std::string& why);

// Ends the job and closes the context; job.result says how it went. A job
// that printed no page fails.
const PrintResult& EndJob(PrintJob& job);

// Whether the job still runs: no failure latched, no stop.
bool Running(PrintJob& job);

}  // namespace inkband::printpath
