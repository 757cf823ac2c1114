/*
 * Carries a PDF or PostScript job from its spooled file to the device. FilterDocument first turns
 * away what cannot print, then has the job's options read into a print request and RenderRequest
 * derive the Ghostscript request from both. One print job spans all copies, and each copy feeds it
 * from a new source. The event callbacks and the print job share a stop flag, through which a
 * cancel ends the work, and the result of EndJob decides both the message and the return value.
 */
#include "inkband-printer-app/document_filter.h"

#include <csignal>
#include <memory>
#include <string>

#include "inkband-printer-app/device_sink.h"
#include "inkband-printer-app/document_limit.h"
#include "inkband-printer-app/job_messages.h"
#include "inkband-printer-app/job_request.h"
#include "inkband-printer-app/printer_drivers.h"
#include "printpath/job/print_job.h"
#include "printpath/job/source_pages.h"
#include "printpath/sources/ghostscript.h"
#include "printpath/sources/paper_sizes.h"

namespace inkband::app {

namespace {

// Frees the print options on every return from FilterDocument. It must not be copied, since both
// copies would delete the same options.
struct Options {
    pappl_pr_options_t* options = nullptr;
    ~Options() {
        if (options != nullptr) papplJobDeletePrintOptions(options);
    }
};

// What Ghostscript renders: the job's resolution and paper. A paper of the
// table keeps the table's own size, as on the command line.
printpath::GhostscriptRequest RenderRequest(pappl_job_t* job, const pappl_pr_options_t& options,
                                            const printpath::PrintRequest& request) {
    printpath::GhostscriptRequest render;
    render.input = papplJobGetFilename(job);  // not null: FilterDocument checks
    render.name = std::string("the document of job ") + std::to_string(papplJobGetID(job));
    render.xdpi = static_cast<uint32_t>(options.printer_resolution[0]);
    render.ydpi = static_cast<uint32_t>(options.printer_resolution[1]);
    render.space = printpath::ColourSpace::kSRGB;
    render.bitsPerColour = 8;
    render.order = printpath::ColourOrder::kChunky;
    const pappl_media_col_t& media = options.media;
    if (const printpath::PaperSize* paper = PaperOfMedia(media.size_width, media.size_length)) {
        render.pageWidthPoints = paper->widthPoints;
        render.pageHeightPoints = paper->heightPoints;
    } else {
        // PAPPL gives media sizes in hundredths of a millimetre, 2540 to the inch: a width of
        // 21000 becomes 21000 * 72 / 2540, about 595.28 points.
        render.pageWidthPoints = media.size_width * 72.0 / 2540.0;
        render.pageHeightPoints = media.size_length * 72.0 / 2540.0;
    }
    render.fit = options.print_scaling != PAPPL_SCALING_NONE;
    // The margins depend on the page size, so this must follow the choice of paper above.
    render.margins = printpath::SheetMargins(render.pageWidthPoints, render.pageHeightPoints, request.borderless);
    return render;
}

}  // namespace

bool FilterDocument(pappl_job_t* job, pappl_device_t* device, void*) {
    const kit::CatalogEntry* entry = EntryOfPrinter(papplJobGetPrinter(job));
    // DocumentWithinLimit sets its own message when it refuses, and lets a job without a file pass
    // to the next check.
    if (entry == nullptr || !DocumentWithinLimit(job)) return false;
    // A job that PAPPL aborts before it runs (another job holding the
    // printer) may come without its document.
    if (papplJobGetFilename(job) == nullptr) {
        TellFailure(job, "the job has no document to print", PAPPL_JREASON_NONE);
        return false;
    }
    Options options{papplJobCreatePrintOptions(job, 0, !kit::BlackOnly(*entry))};
    if (options.options == nullptr) return false;
    printpath::PrintRequest request;
    std::string error;
    if (!ReadJobRequest(job, *options.options, *entry, true, request, error)) {
        TellFailure(job, error, PAPPL_JREASON_NONE);
        return false;
    }
    const printpath::GhostscriptRequest render = RenderRequest(job, *options.options, request);

    // Declared before the print job, which keeps its address, so that it is destroyed after it.
    volatile std::sig_atomic_t stop = 0;
    DeviceSink sink(device);
    printpath::PrintJob print;
    print.stop = &stop;
    print.events.lineDone = [job, &stop](const printpath::PageInfo&, uint32_t, const printpath::StreamCounts&) {
        if (papplJobIsCanceled(job)) stop = 1;
    };
    // PAPPL adds this 1 to the job's count; it is not a new total.
    print.events.pageDone = [job](const printpath::PageInfo&) { papplJobSetImpressionsCompleted(job, 1); };
    if (printpath::StartJob(print, request, *entry, sink)) {
        // A copy count of zero or less prints once.
        const int copies = options.options->copies > 0 ? options.options->copies : 1;
        for (int copy = 0; copy < copies && printpath::Running(print); ++copy) {
            // Page ranges count the pages of each copy; each copy is
            // rendered again, its Ghostscript going with its source.
            print.pagesOffered = 0;
            printpath::GhostscriptSource source(render);
            if (!printpath::PrintSourcePages(print, source)) break;
        }
    }
    // Reached even when StartJob failed, so the error of a failed start is reported here too.
    const printpath::PrintResult& result = printpath::EndJob(print);
    if (result.ok) {
        TellDone(job, result);
    } else if (!result.stopped) {
        TellFailure(job, result.error, PAPPL_JREASON_NONE);
    }
    // A stopped job returns true without a message, so a cancel is not taken for a failure.
    return result.ok || result.stopped;
}

}  // namespace inkband::app
