// Image input printed as inkband-print prints an image file: a PNG, JPEG or
// TIFF image, told by its first bytes, read by its source (libpng, libjpeg,
// libtiff), laid on the paper (fit or at its actual size, turned to the
// paper's orientation or not), converted, halftoned, packed and printed
// through the module, the stream kept in memory. The input (image_input.h
// has the writing side):
//
//   byte 0     the job request: bits 0-3 the mode entry in the job kit's
//              catalog order (14 and 15: settings that select no mode),
//              bit 4 a form-feed job, bit 5 ordered dither, bit 6 the image
//              at its actual size (else fit to the paper), bit 7 never
//              turned to the paper's orientation
//   byte 1     the paper's resolution: 36 + 4 x the byte dots per inch
//   bytes 2-3  the paper's width and height: 2 + 2 x the byte pixels
//   the rest   the image file (anything else prints nothing)
//
// Checked: the job completes, or is refused with a reason. A completed job
// printed one page of the paper's size for each image (a TIFF file's every
// image), and its stream passes the stream decoder and the job check
// against the page index the job reports. A refused job's stream so far
// breaks no rule of the wire format. Under the sanitizers nothing faults or
// leaks, and no header makes the run ask for gigabytes.
//
// One input does bounded work: each image costs its pixels plus kLineCost
// for each row, and the page it is laid on likewise; the images pass only
// while their cost fits a budget (PNG and JPEG images weighed by their
// header before their source opens them, as opening some reads the image
// whole; TIFF images as their source begins each), so that a header whose
// few bytes claim millions of rows runs in well under a second too. An
// image past the budget ends the job as a source failure would.
#include <memory>
#include <string>

#include "fuzz_targets.h"
#include "image_header.h"
#include "image_input.h"
#include "kit/mode_catalog.h"
#include "memory_file.h"
#include "printed_job_check.h"
#include "printpath/job/print_job.h"
#include "printpath/job/source_pages.h"
#include "printpath/sources/input_kind.h"
#include "printpath/sources/jpeg_source.h"
#include "printpath/sources/placed_image.h"
#include "printpath/sources/png_source.h"
#include "printpath/sources/tiff_source.h"

namespace inkband::fuzz {

namespace {

void Require(bool condition, const char* what) {
    if (!condition) CheckFailed(what);
}

// What the images of one input and their pages may cost in all: width plus
// kLineCost for each row or line.
constexpr uint64_t kPixelBudget = uint64_t{1} << 20;
constexpr uint64_t kLineCost = 64;
constexpr int kMaxImages = 12;

uint64_t Cost(uint64_t width, uint64_t height) { return height * (width + kLineCost); }

struct Budget {
    uint64_t left = kPixelBudget;
    int images = 0;  // images passed
};

// An image source with the images it yields held to the budget, each with
// the page it will be laid on.
class BudgetedImage : public printpath::RasterSource {
public:
    BudgetedImage(std::unique_ptr<printpath::RasterSource> image, uint64_t pageCost, Budget& budget)
        : image_(std::move(image)), pageCost_(pageCost), budget_(budget) {}

    printpath::SourceStatus NextPage(printpath::PageFormat& format) override {
        const printpath::SourceStatus status = image_->NextPage(format);
        if (status == printpath::SourceStatus::kError) return Fail(image_->error());
        if (status != printpath::SourceStatus::kPage) return status;
        const uint64_t cost = Cost(format.width, format.height) + pageCost_;
        if (budget_.images >= kMaxImages || cost > budget_.left) return Fail("the image is past this input's budget");
        budget_.left -= cost;
        ++budget_.images;
        return status;
    }
    bool ReadLine(unsigned char* line) override {
        if (image_->ReadLine(line)) return true;
        return FailLine(image_->error());
    }

private:
    std::unique_ptr<printpath::RasterSource> image_;
    uint64_t pageCost_;
    Budget& budget_;
};

// The image's source, as inkband-print opens a file of its kind; null for
// a file that is no image, and for a PNG or JPEG image whose header claims
// more than the budget.
std::unique_ptr<printpath::RasterSource> OpenImage(const ImageInput& input, const MemoryFile& file, uint64_t pageCost) {
    printpath::InputKind kind = printpath::InputKind::kUnknown;
    std::string error;
    if (!printpath::DetectInputKind(file.path(), kind, error)) CheckFailed(("an image in memory: " + error).c_str());
    ImageSize size;
    switch (kind) {
        case printpath::InputKind::kPng:
            if (PngHeaderSize(input.image, size) && Cost(size.width, size.height) + pageCost > kPixelBudget) return nullptr;
            return std::make_unique<printpath::PngSource>(file.path(), "the image");
        case printpath::InputKind::kJpeg:
            if (JpegHeaderSize(input.image, size) && Cost(size.width, size.height) + pageCost > kPixelBudget) return nullptr;
            return std::make_unique<printpath::JpegSource>(file.path(), "the image");
        case printpath::InputKind::kTiff: return std::make_unique<printpath::TiffSource>(file.path(), "the image");
        default: return nullptr;
    }
}

}  // namespace

int FuzzImageInput(const uint8_t* data, std::size_t size) {
    const ImageInput input = ReadImageInput(data, size);
    printpath::PrintRequest request;
    const std::span<const kit::CatalogEntry> catalog = kit::ModeCatalog();
    const kit::CatalogEntry* entry = input.entry < catalog.size() ? &catalog[input.entry] : nullptr;
    if (entry != nullptr) {
        request.choice = entry->choice;
    } else {
        request.choice.gradeCode = 0;  // selects no mode entry
    }
    request.formFeed = input.formFeed;
    request.halftone = input.halftone;
    std::string error;
    const kit::CatalogEntry* chosen = printpath::EntryOrError(request.choice, error);
    if (chosen == nullptr) {
        Require(entry == nullptr && !error.empty(), "settings of a mode entry were refused, or without a reason");
        return 0;
    }

    const MemoryFile file(input.image);
    Require(file.ok(), "no file in memory for the image");
    const uint64_t pageCost = Cost(input.pageWidth, input.pageHeight);
    std::unique_ptr<printpath::RasterSource> image = OpenImage(input, file, pageCost);
    if (image == nullptr) return 0;
    Budget budget;
    printpath::PlacedImageSource placed(std::make_unique<BudgetedImage>(std::move(image), pageCost, budget),
                                        printpath::Placement{input.pageWidth, input.pageHeight, input.dpi, input.fit,
                                                             input.turn});
    printpath::MemorySink sink;
    printpath::PrintJob job;
    if (printpath::StartJob(job, request, *chosen, sink)) printpath::PrintSourcePages(job, placed);
    const printpath::PrintResult& result = printpath::EndJob(job);
    if (!result.ok) {
        CheckRefusedJob(sink.bytes, result);
        return 0;
    }
    CheckCompletedJob(sink.bytes, result, *chosen, input.formFeed);
    Require(result.pages == budget.images, "a completed job printed other pages than its images");
    for (const kit::IndexedPage& page : result.index.pages) {
        Require(page.width == static_cast<int32_t>(input.pageWidth) && page.lines == static_cast<int32_t>(input.pageHeight),
                "an image's page is not of the paper's size");
    }
    return 0;
}

}  // namespace inkband::fuzz
