// inkband-print: a driver core on the command line. It prints PNG images,
// CUPS or PWG raster files, and PDF or PostScript documents (rendered by
// Ghostscript) through the module, or, given no file, the built-in test
// page. Each page is converted to the mode entry's planes, reduced to its
// levels and packed, and driven through the module's exported names as a
// driver core would; the printer stream is written to a file (under a
// temporary name, renamed when the job is complete) or to standard output,
// chunk by chunk. No file is lost: an output that names an input, or a file
// that is not one this program writes, is refused before anything is
// written (unless --force), and a failed job leaves neither the stream nor
// the page index behind. With --preview DIR the stream is not written:
// pictures of its pages are (preview.h). A summary, and progress on a
// terminal, go to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "inkband-print/preview.h"
#include "kit/line_limits.h"
#include "kit/mode_catalog.h"
#include "kit/page_index.h"
#include "kit/settings.h"
#include "printpath/job/output_check.h"
#include "printpath/job/print_job.h"
#include "printpath/job/print_quality.h"
#include "printpath/job/source_pages.h"
#include "printpath/job/stream_sink.h"
#include "printpath/sources/builtin_page.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/ghostscript.h"
#include "printpath/sources/input_kind.h"
#include "printpath/sources/jpeg_source.h"
#include "printpath/sources/paper_sizes.h"
#include "printpath/sources/placed_image.h"
#include "printpath/sources/png_source.h"
#include "printpath/sources/tiff_source.h"
#include "system/file_identity.h"
#include "system/stop_signal.h"
#include "system/whole_io.h"

namespace {

using namespace inkband;
using printpath::InputKind;

constexpr const char* kProgram = "inkband-print";

struct Options {
    char entry = 'K';
    bool entryGiven = false;
    std::string quality = "normal";
    bool grey = false;
    int16_t fields[6] = {};      // kit::kChoiceFields, in their order
    bool fieldGiven[6] = {};
    std::string page = "Letter";
    bool pageGiven = false;
    int dpi = 360;
    bool dpiGiven = false;
    int pages = 1;
    bool pagesGiven = false;
    std::string pageRanges;
    bool formFeed = false;
    std::string halftone = "diffusion";
    bool halftoneGiven = false;
    bool actualSize = false;
    bool noTurn = false;
    bool borderless = false;
    std::string output = "inkband.prn";
    std::string index;
    bool force = false;
    std::string preview;
    bool previewGiven = false;
    std::vector<std::string> files;
};

int Fail(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return cli::kUsageError;
}

int ParseOptions(int argc, char** argv, Options& options) {
    CLI::App app("Prints documents, images and raster files, or the built-in test page, through the inkband "
                 "module into a printer stream.",
                 kProgram);
    app.set_version_flag("--version", std::string(kProgram) + " " + INKBAND_VERSION);
    app.add_option("file", options.files,
                   "PNG, JPEG or TIFF images, PDF, PostScript or CUPS/PWG raster files, one page or more each, - for "
                   "standard input; none: the built-in page");
    app.add_option("--quality", options.quality,
                   "draft, normal (default) or best: a mode entry, resolution and halftone, which --entry, --dpi "
                   "and --halftone replace")
        ->check(CLI::IsMember({"draft", "normal", "best"}));
    app.add_flag("--grey", options.grey, "Black ink alone: greys from colours by their luminance");
    app.add_option("--entry", options.entry, "The mode entry A to N (default: the quality's, K for normal colour)")
        ->check(CLI::Validator(
            [](std::string& text) {
                return text.size() == 1 && kit::FindCatalogEntry(text[0]) != nullptr
                           ? std::string()
                           : "'" + text + "' is not a mode entry A to N";
            },
            "A..N", "entry"))
        ->each([&options](const std::string&) { options.entryGiven = true; });
    for (int i = 0; i < 6; ++i) {
        cli::AddWholeNumber(app, std::string("--") + kit::kChoiceFields[i].option, options.fields[i], INT16_MIN,
                            INT16_MAX, "A raw settings field, replacing the entry's")
            ->each([&options, i](const std::string&) { options.fieldGiven[i] = true; });
    }
    app.add_option("--page", options.page,
                   "Paper: A4, A3, A5, A6, Letter, Legal, Executive, Tabloid, 4x6, 5x7, 8x10, or WIDTHxHEIGHT in "
                   "inches (8.5x11, 8.5x11in) or millimetres (210x297mm); default Letter. Raster files keep their own.")
        ->each([&options](const std::string&) { options.pageGiven = true; });
    cli::AddWholeNumber(app, "--dpi", options.dpi, 36, 4800,
                        "Resolution in dots per inch (default: the quality's, 360 for normal)")
        ->each([&options](const std::string&) { options.dpiGiven = true; });
    cli::AddWholeNumber(app, "--test-pages,--pages", options.pages, 1, 10000,
                        "Pages of the built-in test page (default 1)")
        ->each([&options](const std::string&) { options.pagesGiven = true; });
    app.add_option("--page-ranges", options.pageRanges, "The pages to print, counted over the whole job: 1-3,7,10-")
        ->type_name("RANGES");
    app.add_flag("--form-feed", options.formFeed, "A form-feed job");
    app.add_option("--halftone", options.halftone, "diffusion or dither (default: the quality's, diffusion for normal)")
        ->check(CLI::IsMember({"diffusion", "dither"}))
        ->each([&options](const std::string&) { options.halftoneGiven = true; });
    bool fitGiven = false;
    auto* fit = app.add_flag("--fit", fitGiven, "Scale images and documents to fit the paper (default)");
    app.add_flag("--actual-size", options.actualSize,
                 "Images at their own resolution (96 dpi when they state none), documents unscaled")
        ->excludes(fit);
    app.add_flag("--no-turn", options.noTurn,
                 "Lay images as they are, not turned a quarter to the paper's orientation");
    app.add_flag("--borderless", options.borderless,
                 "Ink to the paper's edges (photo papers: " + printpath::BorderlessPaperNames() +
                     "); otherwise pages keep the printer's margins of 1/8 inch");
    auto* output = app.add_option("--output", options.output, "The printer stream's file, or - for standard output "
                                                              "(default inkband.prn)");
    auto* index = app.add_option("--index", options.index, "Also write the page index (JSON) to FILE")->type_name("FILE");
    app.add_option("--preview", options.preview,
                   "Write no stream: pictures of the pages it would print, page-0001.png, ..., into DIR (made when "
                   "missing), as inkband-inspect paints them")
        ->type_name("DIR")
        ->each([&options](const std::string&) { options.previewGiven = true; })
        ->excludes(output)
        ->excludes(index);
    app.add_flag("--force", options.force,
                 "Replace an existing file that is not a printer stream (for --index: not a page index; for "
                 "--preview: a page picture that is not a PNG)");
    return cli::Parse(app, argc, argv);
}

// The quality's entry, resolution and halftone where the options give none.
int ApplyQuality(Options& options) {
    printpath::Quality quality = printpath::Quality::kNormal;
    printpath::ParseQuality(options.quality, quality);
    double widthPoints = 0, heightPoints = 0;
    std::string error;
    if (!printpath::ParsePaperSize(options.page, widthPoints, heightPoints, error)) return UsageError("--page: " + error);
    const printpath::QualitySetting setting = printpath::SettingFor(quality, options.grey, widthPoints);
    if (!options.entryGiven) options.entry = setting.entry;
    if (!options.dpiGiven) options.dpi = static_cast<int>(setting.dpi);
    if (!options.halftoneGiven) options.halftone = setting.halftone == printpath::Halftone::kOrderedDither ? "dither" : "diffusion";
    return -1;
}

// The job's request: the entry's fields, any raw field given replacing its
// own.
printpath::PrintRequest RequestOf(const Options& options) {
    printpath::PrintRequest request;
    request.choice = kit::ChoiceForEntry(options.entry);
    for (int i = 0; i < 6; ++i) {
        if (options.fieldGiven[i]) request.choice.*kit::kChoiceFields[i].member = options.fields[i];
    }
    request.formFeed = options.formFeed;
    request.halftone = options.halftone == "dither" ? printpath::Halftone::kOrderedDither
                                                    : printpath::Halftone::kErrorDiffusion;
    request.borderless = options.borderless;
    request.grey = options.grey;
    return request;
}

struct Paper {
    double widthPoints = 0, heightPoints = 0;
    uint32_t width = 0, height = 0;  // pixels at the resolution
    printpath::Margins margins;      // none when borderless
    printpath::PrintableBox area;    // in pixels
};

// The paper in points and in pixels at the resolution; -1 to go on, else
// the exit status of a usage error.
int PaperOf(const Options& options, Paper& paper) {
    std::string error;
    if (!printpath::ParsePaperSize(options.page, paper.widthPoints, paper.heightPoints, error)) {
        return UsageError("--page: " + error);
    }
    const double width = std::round(paper.widthPoints * options.dpi / 72.0);
    const double height = std::round(paper.heightPoints * options.dpi / 72.0);
    if (width < 1 || height < 1) {
        return UsageError("--page " + options.page + ": the " + std::string(width < 1 ? "width" : "height") +
                          " comes to no pixel at " + std::to_string(options.dpi) + " dpi");
    }
    if (width > kit::kMaxLineWidth) {
        return UsageError("--page " + options.page + ": the width comes to " + std::to_string(static_cast<long>(width)) +
                          " pixels at " + std::to_string(options.dpi) + " dpi; a line holds at most " +
                          std::to_string(kit::kMaxLineWidth));
    }
    paper.width = static_cast<uint32_t>(width);
    paper.height = static_cast<uint32_t>(height);
    const printpath::PaperSize* named = printpath::FindPaperSheet(paper.widthPoints, paper.heightPoints);
    if (options.borderless && (named == nullptr || !named->borderless)) {
        return UsageError("--borderless: " + (named != nullptr ? std::string(named->name) : "the paper " + options.page) +
                          " does not print borderless; the papers that do: " + printpath::BorderlessPaperNames());
    }
    paper.margins = printpath::SheetMargins(paper.widthPoints, paper.heightPoints, options.borderless);
    const auto dpi = static_cast<uint32_t>(options.dpi);
    paper.area = printpath::PrintableBoxOf(paper.width, paper.height, dpi, dpi, paper.margins);
    return -1;
}

// One file to print: where it is read from (a spooled copy for standard
// input and pipes, which the sources must open by name and read again), how
// messages name it, and what it holds.
struct Input {
    std::string path;
    std::string name;
    InputKind kind = InputKind::kUnknown;
};

// The spooled copies, removed however the program ends.
struct Spools {
    std::vector<std::string> paths;
    ~Spools() {
        for (const std::string& path : paths) unlink(path.c_str());
    }
};

// Standard input (path "-") or a pipe copied to a temporary file, which
// becomes the input's path; false with `error`.
bool Spool(Input& input, Spools& spools, std::string& error) {
    std::string path;
    const int from = input.path == "-" ? STDIN_FILENO : open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        error = "cannot read " + input.name + ": " + std::strerror(errno);
        return false;
    }
    const int to = system::MakeTemporaryFile("inkband-print", path);
    if (to < 0) {
        error = std::string("cannot make a temporary file for ") + input.name + ": " + std::strerror(errno);
        if (from != STDIN_FILENO) close(from);
        return false;
    }
    spools.paths.push_back(path);
    const int slot = static_cast<int>(spools.paths.size()) + 1;  // slots 0 and 1 are the outputs'
    if (slot < system::kRemovedOnStop) system::RemoveOnStop(slot, spools.paths.back().c_str());
    const system::CopyEnd end = system::CopyAll(from, to);
    const int reason = errno;
    close(to);
    if (from != STDIN_FILENO) close(from);
    if (end != system::CopyEnd::kDone) {
        error = "cannot read " + input.name + ": " + std::strerror(reason);
        return false;
    }
    input.path = path;
    return true;
}

// The files to print, every one looked at before the job starts: what it
// holds, standard input and pipes spooled first. -1 to go on, else the exit
// status.
int ReadInputs(const std::vector<std::string>& files, std::vector<Input>& inputs, Spools& spools) {
    std::string error;
    if (std::count(files.begin(), files.end(), "-") > 1) return UsageError("- (standard input) is given more than once");
    for (const std::string& file : files) {
        Input input{file, file == "-" ? "standard input" : file};
        const system::FileIdentity identity = system::IdentityOf(file);
        if ((file == "-" || (identity.exists && !identity.regular && !identity.folder)) && !Spool(input, spools, error)) {
            return Fail(error);
        }
        if (!printpath::DetectInputKind(input.path, input.kind, error)) return Fail(error);
        if (input.kind == InputKind::kUnknown) {
            return Fail(input.name + " is not " + printpath::kKindsTaken);
        }
        inputs.push_back(std::move(input));
    }
    return -1;
}

// The pages of one file: an image laid on the paper, a raster file as it
// is, a document rendered by Ghostscript. Null with `error`.
std::unique_ptr<printpath::RasterSource> OpenInput(const Input& input, const Options& options, const Paper& paper,
                                                   std::string& error) {
    switch (input.kind) {
        case InputKind::kPng:
        case InputKind::kJpeg:
        case InputKind::kTiff: {
            std::unique_ptr<printpath::RasterSource> image;
            if (input.kind == InputKind::kPng) image = std::make_unique<printpath::PngSource>(input.path, input.name);
            if (input.kind == InputKind::kJpeg) image = std::make_unique<printpath::JpegSource>(input.path, input.name);
            if (input.kind == InputKind::kTiff) image = std::make_unique<printpath::TiffSource>(input.path, input.name);
            return std::make_unique<printpath::PlacedImageSource>(
                std::move(image),
                printpath::Placement{paper.width, paper.height, static_cast<uint32_t>(options.dpi), !options.actualSize,
                                     !options.noTurn, paper.area});
        }
        case InputKind::kRaster: return printpath::OpenRasterFile(input.path, error, input.name);
        default: {
            printpath::GhostscriptRequest request;
            request.input = input.path;
            request.name = input.name;
            request.xdpi = request.ydpi = static_cast<uint32_t>(options.dpi);
            // Colour always, so that grey comes from colour by the print
            // path's one rule.
            request.space = printpath::ColourSpace::kSRGB;
            if (options.pageGiven) {
                request.pageWidthPoints = paper.widthPoints;
                request.pageHeightPoints = paper.heightPoints;
                request.fit = !options.actualSize;
                request.margins = paper.margins;
            }
            return std::make_unique<printpath::GhostscriptSource>(request);
        }
    }
}

// Every file's pages in turn, each file opened (or Ghostscript started)
// only when its turn comes; or, without files, the built-in page.
void PrintInputs(printpath::PrintJob& job, const Options& options, const std::vector<Input>& inputs,
                 const Paper& paper) {
    if (inputs.empty()) {
        printpath::PrintBuiltInPages(
            job, {static_cast<int>(paper.width), static_cast<int>(paper.height), options.dpi}, options.pages);
        return;
    }
    for (std::size_t i = 0; i < inputs.size() && printpath::Running(job); ++i) {
        std::string error;
        const std::unique_ptr<printpath::RasterSource> source = OpenInput(inputs[i], options, paper, error);
        if (source == nullptr) {
            printpath::FailJob(job, error);
            return;
        }
        if (!printpath::PrintSourcePages(job, *source)) return;
    }
}

// The places the job writes, checked before it starts: none may be one of
// the inputs or the other output, the stream does not go to a terminal, and
// an existing file is replaced only when it is of the kind written there (or
// with --force). -1 to go on, else the exit status of a usage error.
int CheckOutputPlaces(const Options& options) {
    struct Place {
        const char* option;
        const std::string& path;
        printpath::Replaces (*replaces)(const std::string&);
        const char* kind;
    };
    std::vector<Place> places;
    if (options.output == "-") {
        if (isatty(STDOUT_FILENO) == 1) {
            return UsageError("--output -: standard output is a terminal; give --output FILE, or send it on (| lp -o raw)");
        }
    } else {
        places.push_back({"--output", options.output, printpath::WhatStreamReplaces, "a printer stream"});
    }
    if (!options.index.empty()) places.push_back({"--index", options.index, printpath::WhatIndexReplaces, "a page index"});
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& place = places[i];
        const system::FileIdentity identity = system::IdentityOf(place.path);
        for (const std::string& input : options.files) {
            if (system::SameFile(identity, system::IdentityOf(input))) {
                return UsageError(std::string(place.option) + " " + place.path + " is the input " + input +
                                  ": printing would overwrite it");
            }
        }
        if (i == 1 && (place.path == places[0].path || system::SameFile(identity, system::IdentityOf(places[0].path)))) {
            return UsageError("--output and --index name the same file, " + place.path);
        }
        if (!options.force && place.replaces(place.path) == printpath::Replaces::kOtherFile) {
            return UsageError(std::string(place.option) + " " + place.path + " exists and is not " + place.kind +
                              ": give another name, or --force to replace it");
        }
    }
    return -1;
}

// Bytes of one line of every plane at its depth, for the raster rate.
double PlaneBytesPerLine(const kit::CatalogEntry& entry, uint32_t width) {
    double bytes = 0;
    for (int i = 0; i < entry.inputPlaneCount; ++i) bytes += std::ceil(width * entry.inputs[i].bitsPerPixel / 8.0);
    return bytes;
}

using Clock = std::chrono::steady_clock;

// Progress on a terminal: the page, how far it is, and the rate of raster.
struct Progress {
    Clock::time_point start = Clock::now();
    Clock::time_point shown = start;
    double rasterDone = 0;  // plane bytes of the pages before this one
    bool shownOnce = false;
};

void ShowProgress(printpath::PrintJob& job, const kit::CatalogEntry& entry, Progress& progress) {
    job.events.pageDone = [&progress, &entry](const printpath::PageInfo& page) {
        progress.rasterDone += PlaneBytesPerLine(entry, page.width) * page.height;
    };
    if (isatty(STDERR_FILENO) != 1) return;
    job.events.lineDone = [&progress, &entry](const printpath::PageInfo& page, uint32_t lines,
                                              const printpath::StreamCounts&) {
        const Clock::time_point now = Clock::now();
        if (now - progress.shown < std::chrono::milliseconds(200) && lines != page.height) return;
        progress.shown = now;
        const double seconds = std::chrono::duration<double>(now - progress.start).count();
        const double raster = progress.rasterDone + PlaneBytesPerLine(entry, page.width) * lines;
        std::fprintf(stderr, "\rpage %d: %3.0f%%  %.1f MB/s ", page.number, 100.0 * lines / page.height,
                     seconds > 0 ? raster / seconds / 1e6 : 0.0);
        std::fflush(stderr);
        progress.shownOnce = true;
    };
}

void PrintSummary(const printpath::PrintResult& result, const Options& options, const kit::CatalogEntry& entry,
                  double seconds) {
    const double megabytes = static_cast<double>(result.rasterBytes) / 1e6;
    long long lines = 0;
    for (const kit::IndexedPage& page : result.index.pages) lines += page.lines;
    std::fprintf(stderr,
                 "%s: entry %c, %d page%s, %lld lines (%lld with ink), %lld band commands, %lld bands skipped, "
                 "%llu bytes, ratio %.1f:1; %.3f s in all (%.1f MB/s of raster), %.3f s in the module\n",
                 options.previewGiven ? ("pictures in " + options.preview).c_str()
                 : options.output == "-"  ? "standard output"
                                          : options.output.c_str(),
                 entry.letter, result.pages,
                 result.pages == 1 ? "" : "s", lines, static_cast<long long>(result.lines),
                 static_cast<long long>(result.stream.bandCommands), static_cast<long long>(result.stream.bandsSkipped),
                 static_cast<unsigned long long>(result.stream.bytes),
                 result.stream.bytes == 0 ? 0.0 : static_cast<double>(result.rasterBytes) / static_cast<double>(result.stream.bytes),
                 seconds, seconds > 0 ? megabytes / seconds : 0.0, result.moduleSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed >= 0) return parsed;
    if (const int status = ApplyQuality(options); status >= 0) return status;

    printpath::PrintRequest request = RequestOf(options);
    std::string error;
    const kit::CatalogEntry* entry = printpath::EntryOrError(request.choice, error);
    if (entry == nullptr) return UsageError(error);
    Paper paper;
    if (const int status = PaperOf(options, paper); status >= 0) return status;
    if (options.pagesGiven && !options.files.empty()) return UsageError("--test-pages applies to the built-in page only");
    if (!options.pageRanges.empty() && !printpath::ParsePageRanges(options.pageRanges, request.pages, error)) {
        return UsageError("--page-ranges: " + error);
    }
    if (options.previewGiven) {
        const std::string problem = preview::PlaceProblem(options.preview, options.files, options.force);
        if (!problem.empty()) return UsageError(problem);
    } else if (const int status = CheckOutputPlaces(options); status >= 0) {
        return status;
    }
    system::StopOnSignals({SIGINT, SIGTERM});
    std::vector<Input> inputs;
    Spools spools;
    if (const int status = ReadInputs(options.files, inputs, spools); status >= 0) return status;

    // The files are written under temporary names that a signal removes; a
    // stream to standard output stops between two module calls.
    std::unique_ptr<printpath::FileSink> file;
    std::unique_ptr<printpath::StreamSink> descriptor;
    std::unique_ptr<printpath::FileSink> indexFile;
    std::unique_ptr<preview::PreviewSink> pictures;
    if (options.previewGiven) {
        pictures = std::make_unique<preview::PreviewSink>(options.preview, options.force);
        if (!pictures->Open()) return Fail(pictures->error());
        system::RemoveOnStop(0, pictures->temporaryPath());
    } else if (options.output == "-") {
        descriptor = std::make_unique<printpath::DescriptorSink>(STDOUT_FILENO, "standard output");
    } else {
        file = std::make_unique<printpath::FileSink>(options.output);
        if (!file->Open()) return Fail(file->error());
        system::RemoveOnStop(0, file->temporaryPath());
    }
    if (!options.index.empty()) {
        indexFile = std::make_unique<printpath::FileSink>(options.index);
        if (!indexFile->Open()) return Fail(indexFile->error());
        system::RemoveOnStop(1, indexFile->temporaryPath());
    }

    printpath::PrintJob job;
    job.stop = &system::stopSignal;
    Progress progress;
    ShowProgress(job, *entry, progress);
    printpath::StreamSink& sink = pictures ? static_cast<printpath::StreamSink&>(*pictures)
                                  : file   ? static_cast<printpath::StreamSink&>(*file)
                                           : *descriptor;
    if (printpath::StartJob(job, request, *entry, sink)) PrintInputs(job, options, inputs, paper);
    const printpath::PrintResult& result = printpath::EndJob(job);
    const double seconds = std::chrono::duration<double>(Clock::now() - progress.start).count();
    if (progress.shownOnce) std::fprintf(stderr, "\r\033[K");

    if (result.stopped) {
        if (file) file->Discard();
        if (indexFile) indexFile->Discard();
        if (pictures) pictures->Discard();
        std::fprintf(stderr, "%s: stopped by a signal after %d page(s)\n", kProgram, result.pages);
        system::EndByStopSignal();
    }
    if (!result.ok) return Fail(result.error);
    if (pictures) {
        const bool painted = pictures->Paint(result.index, &system::stopSignal, [] { system::RemoveOnStop(0, nullptr); });
        if (!painted && system::stopSignal != 0) {
            std::fprintf(stderr, "%s: stopped by a signal; no picture was written\n", kProgram);
            system::EndByStopSignal();
        }
        if (!painted) return Fail(pictures->error());
        PrintSummary(result, options, *entry, seconds);
        if (!pictures->others().empty()) {
            std::string names;
            for (const std::string& name : pictures->others()) names += (names.empty() ? "" : ", ") + name;
            std::fprintf(stderr, "%s: %s also holds %s, not of this job\n", kProgram, options.preview.c_str(),
                         names.c_str());
        }
        return 0;
    }
    // The index is written whole before either file takes its name.
    if (indexFile) {
        const std::string text = kit::PageIndexText(result.index);
        if (!indexFile->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
            return Fail(indexFile->error());
        }
    }
    system::RemoveOnStop(0, nullptr);
    system::RemoveOnStop(1, nullptr);
    if (file && !file->Commit()) return Fail(file->error());
    if (indexFile && !indexFile->Commit()) {
        if (file) unlink(options.output.c_str());
        return Fail(indexFile->error());
    }
    if (!result.cutPages.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     printpath::MarksCutText(result.cutPages, options.pageGiven ? "--fit" : "--page with --fit").c_str());
    }
    PrintSummary(result, options, *entry, seconds);
    return 0;
}
