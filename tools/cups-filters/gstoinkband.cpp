// gstoinkband: the CUPS filter for PDF and PostScript on a print queue with
// no conversion filters of its own: job-id user title copies options
// [file]. Ghostscript (safe mode, its cups device) renders the document to
// 8-bit sRGB CUPS raster at the resolution and paper size that the queue's
// PPD and the options give (the colour model is the job's: grey or colour), on a pipe that this filter reads and
// prints through the module as rastertoinkband prints a raster: the same
// job, the same messages. What goes wrong is told once, with its real
// reason: Ghostscript's own messages when it cannot render the document, the
// job's when it refuses a page (Ghostscript is then stopped, and its broken
// pipe is no failure of its own). print-scaling, fit-to-page and
// orientation-requested lay the pages on the sheet (page_layout.h). SIGTERM
// stops the job between two module calls and Ghostscript with it.
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cups-filters/filter_arguments.h"
#include "cups-filters/filter_job.h"
#include "cups-filters/page_layout.h"
#include "cups-filters/queue_options.h"
#include "cups-filters/spooled_input.h"
#include "printpath/sources/ghostscript.h"
#include "printpath/sources/placed_image.h"
#include "system/file_identity.h"
#include "system/stop_signal.h"

using namespace inkband;

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "gstoinkband", "Prints PDF or PostScript: Ghostscript renders it, the job prints its raster.", argc, argv,
        arguments);
    if (parsed >= 0) return parsed;
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> warnings = filter::UnknownOptionValues(arguments.options, std::getenv("PPD"));
    const filter::PageLayout layout = filter::ReadPageLayout(arguments.options, warnings);
    for (const std::string& warning : warnings) filter::Message("WARNING", warning);
    printpath::GhostscriptRequest render;
    printpath::PrintRequest request;
    std::string error;
    const char* ppd = std::getenv("PPD");
    if (!filter::ReadRasterRequest(arguments.options, ppd, render, error) ||
        !filter::ReadJobRequest(arguments.options, ppd, request, error)) {
        return filter::FilterFailed(error);
    }
    const kit::CatalogEntry* entry = printpath::EntryOrError(request.choice, error);
    if (entry == nullptr) return filter::FilterFailed(error);
    // Ghostscript renders colour in every colour model: the job makes grey
    // of it (the grey and black models) and its own black generation (CMYK),
    // so that black and grey land on black ink alone and every path prints
    // a colour alike.
    render.space = printpath::ColourSpace::kSRGB;
    render.bitsPerColour = 8;
    render.order = printpath::ColourOrder::kChunky;
    filter::ApplyToDocument(layout, render);
    printpath::Placement placement;
    const bool turned = filter::TurnDocument(layout, render, placement, error);
    if (!error.empty()) return filter::FilterFailed(error);

    filter::SpooledInput spooled;
    if (arguments.file.empty()) {
        if (!filter::SpoolStandardInput("gstoinkband", "the document", spooled, error)) return filter::FilterFailed(error);
        render.input = spooled.path;
        render.name = "the document on standard input";
    } else {
        render.input = arguments.file;
    }
    const system::FileIdentity document = system::IdentityOf(render.input);
    if (document.exists && document.size == 0) {
        return filter::FilterFailed(printpath::InputName(render) + " is empty: there is nothing to print");
    }

    system::StopOnSignals({SIGTERM});
    filter::Message("INFO", "Rendering with Ghostscript at " + std::to_string(render.xdpi) + "x" +
                                std::to_string(render.ydpi) + " dpi");
    // Each copy is rendered again; its Ghostscript goes with its source.
    // Turned pages are laid on the paper as images are.
    return filter::RunFilterJob(arguments, request, *entry, [&render, turned, placement](int, std::string&) {
        std::unique_ptr<printpath::RasterSource> pages = std::make_unique<printpath::GhostscriptSource>(render);
        if (turned) pages = std::make_unique<printpath::PlacedImageSource>(std::move(pages), placement);
        return pages;
    });
}
