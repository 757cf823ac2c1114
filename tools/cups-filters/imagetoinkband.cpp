// imagetoinkband: the CUPS filter for PNG, JPEG and TIFF images on a print
// queue with no conversion filters of its own: job-id user title copies
// options [file]. The image is read by the print path's image sources and
// laid on the queue's paper at its resolution (what the PPD and the options
// give, as gstoinkband renders a document), in grey when the queue's colour
// model is grey, scaled and turned as print-scaling, fit-to-page and
// orientation-requested ask (page_layout.h), and printed through the module
// by the filters' shared job: the same messages, the same exit status. An
// image on standard input is spooled to a temporary file first, since the
// sources open it by name. SIGTERM stops the job between two module calls.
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
#include "printpath/sources/input_kind.h"
#include "printpath/sources/jpeg_source.h"
#include "printpath/sources/placed_image.h"
#include "printpath/sources/png_source.h"
#include "printpath/sources/tiff_source.h"
#include "system/file_identity.h"
#include "system/stop_signal.h"

using namespace inkband;
using printpath::InputKind;

namespace {

std::unique_ptr<printpath::RasterSource> OpenImage(InputKind kind, const std::string& path, const std::string& name) {
    switch (kind) {
        case InputKind::kPng: return std::make_unique<printpath::PngSource>(path, name);
        case InputKind::kJpeg: return std::make_unique<printpath::JpegSource>(path, name);
        default: return std::make_unique<printpath::TiffSource>(path, name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    filter::FilterArguments arguments;
    const int parsed = filter::ParseFilterArguments(
        "imagetoinkband", "Prints PNG, JPEG or TIFF images laid on the queue's paper.", argc, argv, arguments);
    if (parsed >= 0) return parsed;

    const char* ppd = std::getenv("PPD");
    std::vector<std::string> warnings = filter::UnknownOptionValues(arguments.options, ppd);
    const filter::PageLayout layout = filter::ReadPageLayout(arguments.options, warnings);
    for (const std::string& warning : warnings) filter::Message("WARNING", warning);
    printpath::GhostscriptRequest raster;
    printpath::PrintRequest request;
    std::string error;
    if (!filter::ReadRasterRequest(arguments.options, ppd, raster, error) ||
        !filter::ReadJobRequest(arguments.options, ppd, request, error)) {
        return filter::FilterFailed(error);
    }
    const kit::CatalogEntry* entry = printpath::EntryOrError(request.choice, error);
    if (entry == nullptr) return filter::FilterFailed(error);
    printpath::Placement placement;
    if (!filter::PlacementForPaper(raster, placement, error)) return filter::FilterFailed(error);
    filter::ApplyToImage(layout, placement);

    filter::SpooledInput spooled;
    std::string path = arguments.file;
    std::string name = arguments.file;
    if (arguments.file.empty()) {
        if (!filter::SpoolStandardInput("imagetoinkband", "the image", spooled, error)) return filter::FilterFailed(error);
        path = spooled.path;
        name = "the image on standard input";
    }
    const system::FileIdentity image = system::IdentityOf(path);
    if (image.exists && image.size == 0) return filter::FilterFailed(name + " is empty: there is nothing to print");
    InputKind kind = InputKind::kUnknown;
    if (!printpath::DetectInputKind(path, kind, error)) return filter::FilterFailed(error);
    if (kind != InputKind::kPng && kind != InputKind::kJpeg && kind != InputKind::kTiff) {
        return filter::FilterFailed(name + " is not a PNG, JPEG or TIFF image" +
                                    (kind == InputKind::kUnknown ? std::string()
                                                                 : std::string(": it is ") + printpath::InputKindName(kind)));
    }

    system::StopOnSignals({SIGTERM});
    filter::Message("INFO", std::string("Laying the ") + printpath::InputKindName(kind) + " image on " +
                                std::to_string(placement.pageWidth) + " x " + std::to_string(placement.pageHeight) +
                                " pixels at " + std::to_string(placement.dpi) + " dpi");
    // Each copy opens the image again.
    return filter::RunFilterJob(arguments, request, *entry, [&](int, std::string&) {
        return std::make_unique<printpath::PlacedImageSource>(OpenImage(kind, path, name), placement);
    });
}
