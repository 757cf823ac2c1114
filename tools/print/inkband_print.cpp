// inkband-print: a driver core on the command line. It prints PNG images,
// CUPS or PWG raster files, and PDF or PostScript documents (rendered by
// Ghostscript) through the module, or, given no file, the built-in test
// page. Each page is converted to the mode entry's planes, reduced to its
// levels and packed, and driven through the module's exported names as a
// driver core would; the printer stream is written to a file (under a
// temporary name, renamed when the job is complete) or to standard output,
// chunk by chunk. A summary, and progress on a terminal, go to standard
// error.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "kit/line_limits.h"
#include "kit/mode_catalog.h"
#include "kit/page_index.h"
#include "kit/settings.h"
#include "printpath/sources/builtin_page.h"
#include "printpath/system/child_process.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/ghostscript.h"
#include "printpath/sources/input_kind.h"
#include "printpath/sources/paper_sizes.h"
#include "printpath/sources/placed_image.h"
#include "printpath/sources/png_source.h"
#include "printpath/job/print_job.h"

namespace {

using namespace inkband;
using printpath::InputKind;

constexpr const char* kProgram = "inkband-print";

// The `...Given` flags tell a value the user typed from a default of the same value, which main
// treats differently.
struct Options {
    char entry = 'K';
    int16_t fields[6] = {};      // kit::kChoiceFields, in their order
    bool fieldGiven[6] = {};
    std::string page = "Letter";
    bool pageGiven = false;
    int dpi = 360;
    int pages = 1;
    bool pagesGiven = false;
    bool formFeed = false;
    std::string halftone = "diffusion";
    bool actualSize = false;
    std::string output = "inkband.prn";
    std::string index;
    std::vector<std::string> files;
};

// Set by SIGINT and SIGTERM. A file output is removed at once; a stream to
// standard output stops between two module calls.
volatile std::sig_atomic_t stopSignal = 0;
// Shared with the signal handler, hence the volatile pointer. It points at a string obtained from
// the file sink, so it is set only after the sink has opened and cleared before the commit.
const char* volatile temporaryPath = nullptr;

// With a temporary file in place, the handler removes it and raises the signal again under its
// default action, so the process ends as killed by that signal. Otherwise it only records the
// number, and the print loop stops by itself. It calls nothing but unlink, signal and raise, which
// are allowed in a handler.
extern "C" void OnStop(int signal) {
    stopSignal = signal;
    const char* path = temporaryPath;
    if (path != nullptr) {
        unlink(path);
        std::signal(signal, SIG_DFL);
        raise(signal);
    }
}

void InstallStopHandlers() {
    printpath::SetSignalHandler(SIGINT, OnStop);
    printpath::SetSignalHandler(SIGTERM, OnStop);
    // With SIGPIPE ignored, writing to a closed pipe returns an error instead of ending the
    // process without a message.
    std::signal(SIGPIPE, SIG_IGN);
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return cli::kUsageError;
}

// Returns a negative value when the program should go on, and otherwise the exit code for main to
// return.
int ParseOptions(int argc, char** argv, Options& options) {
    CLI::App app("Prints documents, images and raster files, or the built-in test page, through the inkband "
                 "module into a printer stream.",
                 kProgram);
    app.set_version_flag("--version", std::string(kProgram) + " " + INKBAND_VERSION);
    app.add_option("file", options.files,
                   "PNG, PDF, PostScript or CUPS/PWG raster files, one page or more each; none: the built-in page");
    app.add_option("--entry", options.entry, "The mode entry A to N (default K)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // An empty string tells CLI11 that the value is valid; any other text is the error
                // shown. The length is tested first, so text[0] is read only for a single
                // character.
                return text.size() == 1 && kit::FindCatalogEntry(text[0]) != nullptr
                           ? std::string()
                           : "'" + text + "' is not a mode entry A to N";
            },
            "A..N", "entry"));
    // One option for each raw field. The callback runs during parsing, after this loop has ended,
    // so it captures `i` by value; a reference would dangle.
    for (int i = 0; i < 6; ++i) {
        cli::AddWholeNumber(app, std::string("--") + kit::kChoiceFields[i].option, options.fields[i], INT16_MIN,
                            INT16_MAX, "A raw settings field, replacing the entry's")
            ->each([&options, i](const std::string&) { options.fieldGiven[i] = true; });
    }
    app.add_option("--page", options.page,
                   "Paper: A4, A3, A5, A6, Letter, Legal, Executive, Tabloid, 4x6, 5x7, 8x10, or WIDTHxHEIGHT in "
                   "inches (8.5x11, 8.5x11in) or millimetres (210x297mm); default Letter. Raster files keep their own.")
        ->each([&options](const std::string&) { options.pageGiven = true; });
    cli::AddWholeNumber(app, "--dpi", options.dpi, 36, 4800, "Resolution in dots per inch (default 360)");
    cli::AddWholeNumber(app, "--pages", options.pages, 1, 10000, "Pages of the built-in page (default 1)")
        ->each([&options](const std::string&) { options.pagesGiven = true; });
    app.add_flag("--form-feed", options.formFeed, "A form-feed job");
    app.add_option("--halftone", options.halftone, "diffusion (default) or dither")
        ->check(CLI::IsMember({"diffusion", "dither"}));
    // Fitting is the default and is derived from `actualSize` alone. This flag exists so that
    // --fit is accepted and can't be combined with --actual-size.
    bool fitGiven = false;
    auto* fit = app.add_flag("--fit", fitGiven, "Scale images and documents to fit the paper (default)");
    app.add_flag("--actual-size", options.actualSize,
                 "Images at their own resolution (96 dpi when they state none), documents unscaled")
        ->excludes(fit);
    app.add_option("--output", options.output, "The printer stream's file, or - for standard output "
                                               "(default inkband.prn)");
    app.add_option("--index", options.index, "Also write the page index (JSON) to FILE")->type_name("FILE");
    return cli::Parse(app, argc, argv);
}

// Bytes of one line of every plane at its depth, for the raster rate.
double PlaneBytesPerLine(const kit::CatalogEntry& entry, uint32_t width) {
    double bytes = 0;
    // A plane's line is rounded up to whole bytes: 1001 pixels at 2 bits are 250.25 bytes and
    // count as 251.
    for (int i = 0; i < entry.inputPlaneCount; ++i) bytes += std::ceil(width * entry.inputs[i].bitsPerPixel / 8.0);
    return bytes;
}

// True when no input plane is C, M or Y. Ghostscript is then asked for a grey page instead of a
// colour one.
bool IsMono(const kit::CatalogEntry& entry) {
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        const char letter = entry.inputs[i].letter;
        if (letter == 'C' || letter == 'M' || letter == 'Y') return false;
    }
    return true;
}

struct Paper {
    double widthPoints = 0, heightPoints = 0;
    uint32_t width = 0, height = 0;  // pixels at the resolution
};

}  // namespace

// Checks the options, paper and input files first, then opens the output and prints, and only at
// the end gives the stream its final name. Bad input is therefore reported before any output file
// is created.
int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed >= 0) return parsed;

    // The settings: the entry's fields, any raw field given replacing its own.
    kit::ModeChoice choice = kit::ChoiceForEntry(options.entry);
    for (int i = 0; i < 6; ++i) {
        // The table holds pointers to members, so the index that ParseOptions used for an option
        // selects the matching field of `choice`.
        if (options.fieldGiven[i]) choice.*kit::kChoiceFields[i].member = options.fields[i];
    }
    std::string error;
    // Looked up from the final fields, not from the --entry letter, since raw fields may have
    // changed the combination. The rest of main works with this entry.
    const kit::CatalogEntry* entry = printpath::EntryOrError(choice, error);
    if (entry == nullptr) return Fail(error);

    Paper paper;
    if (!printpath::ParsePaperSize(options.page, paper.widthPoints, paper.heightPoints, error)) {
        return UsageError("--page: " + error);
    }
    // Points are 1/72 inch: Letter is 612 x 792 points, which at 360 dpi makes 3060 x 3960 pixels.
    const double width = std::round(paper.widthPoints * options.dpi / 72.0);
    const double height = std::round(paper.heightPoints * options.dpi / 72.0);
    // A tiny paper at a low resolution can round to 0 pixels. The test runs on the doubles, before
    // the conversion to unsigned.
    if (width < 1 || height < 1) {
        return UsageError("--page " + options.page + ": the " + std::string(width < 1 ? "width" : "height") +
                          " comes to no pixel at " + std::to_string(options.dpi) + " dpi");
    }
    // Only the width has this limit, which comes from the settings' lineWidth field.
    if (width > kit::kMaxLineWidth) {
        return UsageError("--page " + options.page + ": the width comes to " + std::to_string(static_cast<long>(width)) +
                          " pixels at " + std::to_string(options.dpi) + " dpi; a line holds at most " +
                          std::to_string(kit::kMaxLineWidth));
    }
    paper.width = static_cast<uint32_t>(width);
    paper.height = static_cast<uint32_t>(height);
    if (options.pagesGiven && !options.files.empty()) return UsageError("--pages applies to the built-in page only");

    // Every file is looked at before the job starts.
    std::vector<InputKind> kinds;
    // `kinds` gets one element per file in the same order, so the index pairs them below. The
    // first unreadable or unknown file ends the run.
    for (const std::string& file : options.files) {
        InputKind kind = InputKind::kUnknown;
        if (!printpath::DetectInputKind(file, kind, error)) return Fail(error);
        if (kind == InputKind::kUnknown) return Fail(file + " is not a PNG image, PDF, PostScript or CUPS/PWG raster file");
        kinds.push_back(kind);
    }

    std::unique_ptr<printpath::PageSupplier> pages;
    if (options.files.empty()) {
        pages = printpath::BuiltInPages(
            *entry, {static_cast<int>(paper.width), static_cast<int>(paper.height), options.dpi}, options.pages);
    } else {
        // Sources are passed on as factories, so building this list opens none of the files.
        std::vector<printpath::SourceFactory> sources;
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            const std::string file = options.files[i];
            const InputKind kind = kinds[i];
            // `file`, `kind` and `entry` are copied because they must survive the loop iteration.
            // `options` and `paper` are held by reference and must outlive `pages`, which they do
            // as earlier locals of main.
            sources.push_back([file, kind, &options, &paper, entry](std::string& failure) -> std::unique_ptr<printpath::RasterSource> {
                switch (kind) {
                    case InputKind::kPng:
                        return std::make_unique<printpath::PlacedImageSource>(
                            std::make_unique<printpath::PngSource>(file),
                            printpath::Placement{paper.width, paper.height, static_cast<uint32_t>(options.dpi),
                                                 !options.actualSize});
                    case InputKind::kRaster: return printpath::OpenRasterFile(file, failure);
                    // PDF and PostScript end up here, as unknown kinds were refused above.
                    default: {
                        printpath::GhostscriptRequest request;
                        request.input = file;
                        request.xdpi = request.ydpi = static_cast<uint32_t>(options.dpi);
                        request.space = IsMono(*entry) ? printpath::ColourSpace::kSW : printpath::ColourSpace::kSRGB;
                        // Without --page the request keeps its own defaults for page size and
                        // fitting, so the Letter default of the options is not forced on
                        // documents.
                        if (options.pageGiven) {
                            request.pageWidthPoints = paper.widthPoints;
                            request.pageHeightPoints = paper.heightPoints;
                            request.fit = !options.actualSize;
                        }
                        return std::make_unique<printpath::GhostscriptSource>(request);
                    }
                }
            });
        }
        pages = printpath::SequencePages(std::move(sources), *entry);
    }

    // Installed before the output is opened. Until `temporaryPath` is set, a signal is only
    // recorded in `stopSignal`, which the print loop is given below.
    InstallStopHandlers();
    const bool toStandardOutput = options.output == "-";
    // The file sink keeps its concrete type because Commit and Discard are needed at the end.
    // `sink` merely borrows whichever of the two was created.
    std::unique_ptr<printpath::FileSink> file;
    std::unique_ptr<printpath::StreamSink> descriptor;
    printpath::StreamSink* sink = nullptr;
    if (toStandardOutput) {
        descriptor = std::make_unique<printpath::DescriptorSink>(STDOUT_FILENO, "standard output");
        sink = descriptor.get();
    } else {
        file = std::make_unique<printpath::FileSink>(options.output);
        if (!file->Open()) return Fail(file->error());
        temporaryPath = file->temporaryPath();
        sink = file.get();
    }

    printpath::PrintOptions print;
    print.choice = choice;
    print.formFeed = options.formFeed;
    print.halftone = options.halftone == "dither" ? printpath::Halftone::kOrderedDither
                                                  : printpath::Halftone::kErrorDiffusion;
    print.stop = &stopSignal;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point shown = start;
    double rasterDone = 0;     // plane bytes of the pages before this one
    bool progressShown = false;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    printpath::PrintEvents events;
    events.pageDone = [&](const printpath::PageInfo& page) {
        // Adds a finished page to the total, so the rate shown during the next page covers the
        // whole job.
        rasterDone += PlaneBytesPerLine(*entry, page.width) * page.height;
    };
    if (terminal) {
        events.lineDone = [&](const printpath::PageInfo& page, uint32_t lines, const printpath::StreamCounts&) {
            const Clock::time_point now = Clock::now();
            // Redraws at most every 200 ms, except that a page's last line is always shown, so the
            // display reaches 100%.
            if (now - shown < std::chrono::milliseconds(200) && lines != page.height) return;
            shown = now;
            const double seconds = std::chrono::duration<double>(now - start).count();
            const double raster = rasterDone + PlaneBytesPerLine(*entry, page.width) * lines;
            std::fprintf(stderr, "\rpage %d: %3.0f%%  %.1f MB/s ", page.number, 100.0 * lines / page.height,
                         seconds > 0 ? raster / seconds / 1e6 : 0.0);
            std::fflush(stderr);
            progressShown = true;
        };
    }

    const printpath::PrintResult result = printpath::PrintPages(*pages, print, *sink, events);
    // Destroys the page sources before the clock is read, so the time they take to finish is part
    // of the total.
    pages.reset();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Returns to the start of the line and erases the progress text, so that the summary or an
    // error starts on a clean line.
    if (progressShown) std::fprintf(stderr, "\r\033[K");

    // After a stop, the partial file is discarded and the signal raised again under its default
    // action, so the calling shell sees a death by signal. The return value, 128 plus the signal
    // number, matters only if raise comes back.
    if (result.stopped) {
        if (file) file->Discard();
        std::fprintf(stderr, "%s: stopped by a signal after %d page(s)\n", kProgram, result.pages);
        std::signal(static_cast<int>(stopSignal), SIG_DFL);
        raise(static_cast<int>(stopSignal));
        return 128 + static_cast<int>(stopSignal);
    }
    if (!result.ok) {
        if (file) file->Discard();
        return Fail(result.error);
    }
    if (file) {
        // Cleared before the commit, so a signal arriving from here on no longer makes the handler
        // unlink the file and end the process; it is only recorded.
        temporaryPath = nullptr;
        if (!file->Commit()) return Fail(file->error());
    }
    // Written after the commit, so a failure here exits with 1 but leaves the finished printer
    // stream in place.
    if (!options.index.empty() && !kit::WritePageIndex(options.index, result.index, error)) return Fail(error);

    const double megabytes = static_cast<double>(result.rasterBytes) / 1e6;
    // The ratio compares raster bytes with stream bytes: 50 MB of raster in a 2 MB stream prints
    // 25.0:1. An empty stream or a zero time prints 0.0 instead of dividing by zero.
    std::fprintf(stderr,
                 "%s: entry %c, %d page%s, %lld lines, %lld band commands, %lld bands skipped, %llu bytes, "
                 "ratio %.1f:1; %.3f s in all (%.1f MB/s of raster), %.3f s in the module\n",
                 toStandardOutput ? "standard output" : options.output.c_str(), entry->letter, result.pages,
                 result.pages == 1 ? "" : "s", static_cast<long long>(result.lines),
                 static_cast<long long>(result.stream.bandCommands), static_cast<long long>(result.stream.bandsSkipped),
                 static_cast<unsigned long long>(result.stream.bytes),
                 result.stream.bytes == 0 ? 0.0 : static_cast<double>(result.rasterBytes) / static_cast<double>(result.stream.bytes),
                 seconds, seconds > 0 ? megabytes / seconds : 0.0, result.moduleSeconds);
    return 0;
}
