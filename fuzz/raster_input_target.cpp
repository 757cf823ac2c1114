// Raster input printed as rastertoinkband prints it (a print job fed each
// copy of the raster's pages): a CUPS, PWG or Apple raster with any header fields and any pixel data, cut
// anywhere, read by libcups from memory, converted to the mode entry's
// planes, halftoned, packed and printed through the module, the stream kept
// in memory. The input (raster_input.h has the writing side):
//
//   byte 0     the job request: bits 0-3 the mode entry in the job kit's
//              catalog order (14 and 15: settings that select no mode),
//              bit 4 a form-feed job, bit 5 ordered dither, bits 6-7 the
//              copies less one
//   byte 1     the sync word, modulo 8: CUPS raster v3, v1 and v2 in this
//              machine's byte order, then the same turned round (v2 turned
//              round is PWG raster), the Apple raster file header, or none
//              (the raster brings its own)
//   the rest   the raster after its sync word
//
// Checked: the job completes, or is refused with a reason. A completed job's
// stream passes the stream decoder and the job check against the page index
// the job reports: every page where the index says, whole, at its entry's
// band height and planes, with no ink below its lines or beyond its width.
// A refused job's stream so far breaks no rule of the wire format. Under
// the sanitizers nothing faults or leaks, and no header, however large its
// numbers, makes the run ask for gigabytes.
//
// One input does bounded work: pages that the job would print pass only
// while they fit a budget of pixels and lines (pages wider than the entry
// takes cost nothing: they are refused before a line is read), so that a
// compressed raster, whose few bytes may stand for millions of lines, runs
// in well under a second too. A page past the budget ends the job as a
// source failure would.
#include <memory>
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "kit/line_limits.h"
#include "kit/mode_catalog.h"
#include "printed_job_check.h"
#include "printpath/job/print_job.h"
#include "printpath/job/source_pages.h"
#include "printpath/sources/cups_raster_source.h"
#include "raster_input.h"

namespace inkband::fuzz {

namespace {

void Require(bool condition, const char* what) {
    if (!condition) CheckFailed(what);
}

// What the pages of one input may cost in all: width plus kLineCost for
// each line, summed over its lines.
constexpr uint64_t kPixelBudget = uint64_t{1} << 18;
constexpr uint64_t kLineCost = 64;
constexpr int kMaxPages = 12;

struct Budget {
    uint64_t left = kPixelBudget;
    int pages = 0;
};

// The raster as the filter reads it, with the pages it would print held to
// the budget.
class BudgetedRaster : public printpath::RasterSource {
public:
    BudgetedRaster(std::span<const unsigned char> raster, int32_t widestLine, Budget& budget)
        : raster_(raster, "the raster"), widestLine_(widestLine), budget_(budget) {}

    printpath::SourceStatus NextPage(printpath::PageFormat& format) override {
        const printpath::SourceStatus status = raster_.NextPage(format);
        if (status == printpath::SourceStatus::kError) return Fail(raster_.error());
        if (status != printpath::SourceStatus::kPage || format.width > static_cast<uint32_t>(widestLine_)) return status;
        const uint64_t cost = uint64_t{format.height} * (format.width + kLineCost);
        if (++budget_.pages > kMaxPages || cost > budget_.left) return Fail("the page is past this input's budget");
        budget_.left -= cost;
        return status;
    }
    bool ReadLine(unsigned char* line) override {
        if (raster_.ReadLine(line)) return true;
        return FailLine(raster_.error());
    }

private:
    printpath::CupsRasterSource raster_;
    int32_t widestLine_;
    Budget& budget_;
};

}  // namespace

int FuzzRasterInput(const uint8_t* data, std::size_t size) {
    const RasterInput input = ReadRasterInput(data, size);
    printpath::PrintRequest request;
    const std::span<const kit::CatalogEntry> catalog = kit::ModeCatalog();
    const kit::CatalogEntry* entry = input.entry < catalog.size() ? &catalog[input.entry] : nullptr;
    if (entry != nullptr) {
        request.choice = entry->choice;
    } else {
        request.choice.gradeCode = 0;  // selects no mode entry
        Require(kit::EntryForChoice(request.choice) == nullptr, "grade 0 selects a mode entry");
    }
    request.formFeed = input.formFeed;
    request.halftone = input.halftone;

    // As the filter runs it: the entry resolved first, then every copy's
    // pages through one job.
    std::string error;
    const kit::CatalogEntry* chosen = printpath::EntryOrError(request.choice, error);
    if (chosen == nullptr) {
        Require(entry == nullptr && !error.empty(), "settings of a mode entry were refused, or without a reason");
        return 0;
    }
    Budget budget;
    const int32_t widestLine = kit::EntryLineLimit(*chosen).pixels;
    printpath::MemorySink sink;
    printpath::PrintJob job;
    if (printpath::StartJob(job, request, *chosen, sink)) {
        for (int copy = 0; copy < input.copies; ++copy) {
            BudgetedRaster raster(input.raster, widestLine, budget);
            if (!printpath::PrintSourcePages(job, raster)) break;
        }
    }
    const printpath::PrintResult& result = printpath::EndJob(job);
    if (result.ok) {
        CheckCompletedJob(sink.bytes, result, *chosen, input.formFeed);
    } else {
        CheckRefusedJob(sink.bytes, result);
    }
    return 0;
}

}  // namespace inkband::fuzz
