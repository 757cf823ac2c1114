// The filter's time for one A4 page at 600 dpi in 8-bit CMYK (4961 x 7016
// pixels, 139 MB of raster), printed with entry C (C and M at 6 levels,
// Y at 4, K at 3), split by stage:
//
//   RasterRead  libcups reads the page's lines from a file in memory
//               (CUPS raster v3)
//   RasterReadPwg  the same from the page as PWG raster, compressed, which
//               reaches libcups a byte at a time
//   Colour      CMYK lines to the entry's tone lines
//   Halftone    tone lines to levels (error diffusion; and the dither)
//   Pack        levels to packed plane lines with their blank margins
//   Module      the packed lines through the module's entry points
//   WholePage   all of it, as rastertoinkband runs it, to a sink that
//               only counts
//   Memcpy      a copy of the page's raster: the peer the others are read
//               against
//
// Three pages: "photo", ink everywhere (the worst case for the levels),
// "document", the built-in test page (margins, text, blank stretches), and
// "text", lines of solid black glyphs on white paper.
//
// And a real document: a Debian documentation PDF of many pages, rendered
// by Ghostscript at 360 dpi on Letter paper as the print path asks for it
// (PdfRender, wall time, the raster thrown away), then printed from that raster with entry K
// (PdfStages, the print path's own work) and from Ghostscript on a pipe
// (PdfEndToEnd, wall time).
//
// After Google Benchmark's own table, the goals: each row's median against
// its peer's, measured in the same run.
#include <benchmark/benchmark.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_table.h"

#include "kit/entry_points.h"
#include "kit/mode_catalog.h"
#include "kit/module_job.h"
#include "kit/settings.h"
#include "printpath/job/print_job.h"
#include "printpath/job/source_pages.h"
#include "printpath/sources/builtin_page.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/ghostscript.h"
#include "printpath/stages/colour.h"
#include "printpath/stages/halftone.h"
#include "printpath/stages/packing.h"

namespace {

using namespace inkband;

constexpr uint32_t kWidth = 4961;   // 210 mm at 600 dpi
constexpr uint32_t kHeight = 7016;  // 297 mm
constexpr uint32_t kDpi = 600;
constexpr char kEntry = 'C';

const kit::CatalogEntry& Entry() { return *kit::FindCatalogEntry(kEntry); }

std::vector<int> Levels() {
    std::vector<int> levels;
    for (int i = 0; i < Entry().inputPlaneCount; ++i) levels.push_back(Entry().inputs[i].levels);
    return levels;
}

// A page's raster in a memory file, with its stages' results kept whole so
// that each stage can be timed alone.
struct Page {
    int fd = -1;                          // the CUPS raster, in memory
    int pwgFd = -1;                       // the same as PWG raster
    std::vector<unsigned char> raster;    // the pixels, line after line
    std::vector<std::vector<unsigned char>> tones;   // per plane, the whole page
    std::vector<std::vector<unsigned char>> levels;  // per plane, the whole page
    std::vector<std::vector<printpath::Span>> spans;
};

int WriteRaster(Page& page, cups_mode_t mode) {
    const int fd = memfd_create("page.ras", 0);
    cups_raster_t* raster = cupsRasterOpen(fd, mode);
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    header.HWResolution[0] = header.HWResolution[1] = kDpi;
    header.cupsWidth = kWidth;
    header.cupsHeight = kHeight;
    header.cupsColorSpace = CUPS_CSPACE_CMYK;
    header.cupsBitsPerColor = 8;
    header.cupsBitsPerPixel = 32;
    header.cupsBytesPerLine = kWidth * 4;
    header.cupsNumColors = 4;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    cupsRasterWriteHeader2(raster, &header);
    cupsRasterWritePixels(raster, page.raster.data(), static_cast<unsigned>(page.raster.size()));
    cupsRasterClose(raster);
    return fd;
}

// Colour, levels and spans of the whole page, once.
void Prepare(Page& page) {
    page.fd = WriteRaster(page, CUPS_RASTER_WRITE);
    page.pwgFd = WriteRaster(page, CUPS_RASTER_WRITE_PWG);
    const kit::CatalogEntry& entry = Entry();
    const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);
    const std::size_t size = std::size_t{kWidth} * kHeight;
    page.tones.assign(planes, std::vector<unsigned char>(size));
    page.levels.assign(planes, std::vector<unsigned char>(size));
    page.spans.assign(planes, std::vector<printpath::Span>(kHeight));
    printpath::ColourConverter converter(printpath::ChunkyFormat(printpath::ColourSpace::kCMYK, 8, kWidth, kHeight, kDpi, kDpi),
                                         entry);
    printpath::LineHalftoner halftoner(printpath::Halftone::kErrorDiffusion, Levels(), kWidth);
    std::vector<unsigned char*> tones(planes);
    std::vector<unsigned char*> levels(planes);
    std::vector<printpath::Span> spans(planes);
    for (uint32_t y = 0; y < kHeight; ++y) {
        const std::size_t at = std::size_t{y} * kWidth;
        for (std::size_t i = 0; i < planes; ++i) {
            tones[i] = page.tones[i].data() + at;
            levels[i] = page.levels[i].data() + at;
        }
        converter.Convert(page.raster.data() + at * 4, tones.data());
        halftoner.Reduce(tones.data(), levels.data(), spans.data(), y);
        for (std::size_t i = 0; i < planes; ++i) page.spans[i][y] = spans[i];
    }
}

const Page& Photo() {
    static const std::unique_ptr<Page> page = [] {
        auto made = std::make_unique<Page>();
        made->raster.resize(std::size_t{kWidth} * kHeight * 4);
        for (uint32_t y = 0; y < kHeight; ++y) {
            unsigned char* line = made->raster.data() + std::size_t{y} * kWidth * 4;
            for (uint32_t x = 0; x < kWidth; ++x) {
                line[4 * x] = static_cast<unsigned char>(x * 255 / kWidth);
                line[4 * x + 1] = static_cast<unsigned char>(y * 255 / kHeight);
                line[4 * x + 2] = static_cast<unsigned char>((x + y) / 8);
                line[4 * x + 3] = static_cast<unsigned char>(((x / 16) ^ (y / 16)) & 63);
            }
        }
        Prepare(*made);
        return made;
    }();
    return *page;
}

const Page& Document() {
    static const std::unique_ptr<Page> page = [] {
        auto made = std::make_unique<Page>();
        made->raster.resize(std::size_t{kWidth} * kHeight * 4);
        const printpath::PageGeometry geometry{static_cast<int>(kWidth), static_cast<int>(kHeight), static_cast<int>(kDpi)};
        const char letters[4] = {'C', 'M', 'Y', 'K'};
        for (uint32_t y = 0; y < kHeight; ++y) {
            unsigned char* line = made->raster.data() + std::size_t{y} * kWidth * 4;
            for (uint32_t x = 0; x < kWidth; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const double ink = printpath::Ink(letters[c], true, static_cast<int>(x), static_cast<int>(y), geometry);
                    line[4 * x + static_cast<uint32_t>(c)] = static_cast<unsigned char>(ink <= 0 ? 0 : ink >= 1 ? 255 : ink * 255);
                }
            }
        }
        Prepare(*made);
        return made;
    }();
    return *page;
}

// Lines of text at 12 points: glyphs of solid black strokes, 60 pixels high
// on a pitch of 100 lines, in words with the spaces between them, inside
// margins of an inch; the rest white paper.
const Page& Text() {
    static const std::unique_ptr<Page> page = [] {
        auto made = std::make_unique<Page>();
        made->raster.assign(std::size_t{kWidth} * kHeight * 4, 0);
        const uint32_t margin = kDpi;
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (uint32_t row = margin; row + 100 <= kHeight - margin; row += 100) {
            uint32_t x = margin;
            while (x + 40 <= kWidth - margin) {
                const uint32_t letters = 2 + next() % 7;
                for (uint32_t l = 0; l < letters && x + 40 <= kWidth - margin; ++l, x += 40) {
                    const uint32_t shape = next();
                    for (uint32_t y = 0; y < 60; ++y) {
                        unsigned char* line = made->raster.data() + (std::size_t{row} + y) * kWidth * 4;
                        for (uint32_t dx = 0; dx < 32; ++dx) {
                            const bool stem = (dx < 6 && (shape & 1)) || (dx >= 26 && (shape & 2)) || (dx >= 13 && dx < 19 && (shape & 4));
                            const bool bar = (y < 6 && (shape & 8)) || (y >= 27 && y < 33 && (shape & 16)) || (y >= 54 && (shape & 32));
                            if (stem || bar) line[4 * (x + dx) + 3] = 255;
                        }
                    }
                }
                x += 40;  // the space between words
            }
        }
        Prepare(*made);
        return made;
    }();
    return *page;
}

constexpr int kPhoto = 0;
constexpr int kDocument = 1;
constexpr int kText = 2;

const Page& PageOf(const benchmark::State& state) {
    return state.range(0) == kPhoto ? Photo() : state.range(0) == kDocument ? Document() : Text();
}

void Label(benchmark::State& state) {
    state.SetLabel(state.range(0) == kPhoto ? "photo" : state.range(0) == kDocument ? "document" : "text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t{kWidth} * kHeight * 4);
}

void BM_Memcpy(benchmark::State& state) {
    const Page& page = PageOf(state);
    std::vector<unsigned char> copy(page.raster.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), page.raster.data(), page.raster.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    Label(state);
}

void RasterRead(benchmark::State& state, int fd) {
    std::vector<unsigned char> line(std::size_t{kWidth} * 4);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        printpath::CupsRasterSource source(fd, "page");
        printpath::PageFormat format;
        source.NextPage(format);
        for (uint32_t y = 0; y < kHeight; ++y) source.ReadLine(line.data());
        benchmark::DoNotOptimize(line.data());
    }
    Label(state);
}

void BM_RasterRead(benchmark::State& state) { RasterRead(state, PageOf(state).fd); }
void BM_RasterReadPwg(benchmark::State& state) { RasterRead(state, PageOf(state).pwgFd); }

void BM_Colour(benchmark::State& state) {
    const Page& page = PageOf(state);
    const kit::CatalogEntry& entry = Entry();
    std::vector<std::vector<unsigned char>> tones(static_cast<std::size_t>(entry.inputPlaneCount),
                                                  std::vector<unsigned char>(kWidth));
    std::vector<unsigned char*> pointers;
    for (auto& tone : tones) pointers.push_back(tone.data());
    printpath::ColourConverter converter(printpath::ChunkyFormat(printpath::ColourSpace::kCMYK, 8, kWidth, kHeight, kDpi, kDpi),
                                         entry);
    for (auto _ : state) {
        for (uint32_t y = 0; y < kHeight; ++y) converter.Convert(page.raster.data() + std::size_t{y} * kWidth * 4, pointers.data());
        benchmark::DoNotOptimize(pointers.data());
    }
    Label(state);
}

void Halftone(benchmark::State& state, printpath::Halftone method) {
    const Page& page = PageOf(state);
    const auto planes = static_cast<std::size_t>(Entry().inputPlaneCount);
    std::vector<std::vector<unsigned char>> rows(planes, std::vector<unsigned char>(kWidth));
    std::vector<const unsigned char*> tones(planes);
    std::vector<unsigned char*> levels(planes);
    std::vector<printpath::Span> spans(planes);
    for (std::size_t i = 0; i < planes; ++i) levels[i] = rows[i].data();
    for (auto _ : state) {
        printpath::LineHalftoner halftoner(method, Levels(), kWidth);
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (std::size_t i = 0; i < planes; ++i) tones[i] = page.tones[i].data() + std::size_t{y} * kWidth;
            halftoner.Reduce(tones.data(), levels.data(), spans.data(), y);
            benchmark::DoNotOptimize(spans.data());
        }
    }
    Label(state);
}

void BM_Halftone(benchmark::State& state) { Halftone(state, printpath::Halftone::kErrorDiffusion); }
void BM_HalftoneDither(benchmark::State& state) { Halftone(state, printpath::Halftone::kOrderedDither); }

void BM_Pack(benchmark::State& state) {
    const Page& page = PageOf(state);
    const kit::CatalogEntry& entry = Entry();
    for (auto _ : state) {
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            printpath::PlanePacker packer(entry.inputs[i].bitsPerPixel, kWidth);
            const auto plane = static_cast<std::size_t>(i);
            PlaneLine line{};
            for (uint32_t y = 0; y < kHeight; ++y) {
                packer.Pack(page.levels[plane].data() + std::size_t{y} * kWidth, page.spans[plane][y], line);
                benchmark::DoNotOptimize(line.data);
            }
        }
    }
    Label(state);
}

// The packed lines handed to the module, one page's worth, with their
// plane lines (the module may rewrite the bytes, so each run copies them).
void BM_Module(benchmark::State& state) {
    const Page& page = PageOf(state);
    const kit::CatalogEntry& entry = Entry();
    const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);
    std::vector<std::vector<std::vector<unsigned char>>> packed(planes, std::vector<std::vector<unsigned char>>(kHeight));
    std::vector<std::vector<PlaneLine>> lines(planes, std::vector<PlaneLine>(kHeight));
    for (std::size_t i = 0; i < planes; ++i) {
        printpath::PlanePacker packer(entry.inputs[i].bitsPerPixel, kWidth);
        for (uint32_t y = 0; y < kHeight; ++y) {
            packer.Pack(page.levels[i].data() + std::size_t{y} * kWidth, page.spans[i][y], lines[i][y]);
            if (lines[i][y].data != nullptr) packed[i][y] = packer.bytes();
        }
    }
    std::vector<std::vector<unsigned char>> work(planes);
    double moduleSeconds = 0;
    const kit::EntryPoints linked = kit::LinkedEntryPoints();
    const JobSettings settings = kit::MakeSettings(Entry().choice, static_cast<int16_t>(kWidth));
    for (auto _ : state) {
        kit::ModuleJob job;
        job.timed = true;
        job.send = [](const ChunkList& list) {
            benchmark::DoNotOptimize(list.count);
            return true;
        };
        if (kit::OpenJob(job, linked, settings) && kit::StartPage(job, settings)) {
            for (uint32_t y = 0; y < kHeight && job.ok(); ++y) {
                RasterLine line{};
                line.lineNumber = static_cast<int32_t>(y);
                bool any = false;
                for (std::size_t i = 0; i < planes; ++i) {
                    line.planes[i] = lines[i][y];
                    if (line.planes[i].data == nullptr) continue;
                    work[i] = packed[i][y];
                    line.planes[i].data = work[i].data();
                    any = true;
                }
                if (any) kit::ProduceLine(job, line);
            }
            kit::EndPage(job);
        }
        kit::CloseJob(job);
        if (!job.ok()) state.SkipWithError(job.failure.c_str());
        moduleSeconds += job.moduleSeconds;
    }
    state.counters["module_s"] = benchmark::Counter(moduleSeconds / static_cast<double>(state.iterations()));
    Label(state);
}

class CountingSink : public printpath::StreamSink {
public:
    bool Write(const unsigned char*, std::size_t length) override {
        bytes += length;
        return true;
    }
    std::size_t bytes = 0;
};

void BM_WholePage(benchmark::State& state) {
    const Page& page = PageOf(state);
    double moduleSeconds = 0;
    std::size_t bytes = 0;
    printpath::PrintRequest request;
    request.choice = Entry().choice;
    for (auto _ : state) {
        lseek(page.fd, 0, SEEK_SET);
        printpath::CupsRasterSource source(page.fd, "page");
        CountingSink sink;
        printpath::PrintJob job;
        if (printpath::StartJob(job, request, Entry(), sink)) printpath::PrintSourcePages(job, source);
        const printpath::PrintResult& result = printpath::EndJob(job);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        moduleSeconds += result.moduleSeconds;
        bytes = sink.bytes;
    }
    state.counters["module_s"] = benchmark::Counter(moduleSeconds / static_cast<double>(state.iterations()));
    state.counters["stream_MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6);
    Label(state);
}

// The documentation PDF: rendered once to raster in memory for the stages.
constexpr const char* kPdf = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
constexpr char kPdfEntry = 'K';

printpath::GhostscriptRequest PdfRequest() {
    printpath::GhostscriptRequest request;
    request.input = kPdf;
    request.xdpi = request.ydpi = 360;
    request.space = printpath::ColourSpace::kSRGB;
    request.pageWidthPoints = 612;
    request.pageHeightPoints = 792;
    return request;
}

// Ghostscript's raster of the PDF into `fd`; false with `error`.
bool RenderPdf(int fd, std::string& error) {
    if (access(kPdf, R_OK) != 0) {
        error = std::string(kPdf) + " is missing (make bench installs libtasn1-doc)";
        return false;
    }
    inkband::system::ChildProcess child;
    const int messages = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool started = printpath::StartGhostscript(PdfRequest(), fd, messages, child, error);
    close(messages);
    if (!started) return false;
    const int status = child.Wait();
    if (status != 0) error = "Ghostscript ended with status " + std::to_string(status);
    return status == 0;
}

int PdfRaster() {
    static const int fd = [] {
        const int made = memfd_create("document.ras", 0);
        std::string error;
        if (!RenderPdf(made, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            close(made);
            return -1;
        }
        return made;
    }();
    return fd;
}

// Prints every page of `source` with entry `letter`; the stream's bytes.
std::size_t PrintAll(benchmark::State& state, printpath::RasterSource& source, char letter, double& moduleSeconds) {
    CountingSink sink;
    printpath::PrintJob job;
    printpath::PrintRequest request;
    request.choice = kit::FindCatalogEntry(letter)->choice;
    if (printpath::StartJob(job, request, *kit::FindCatalogEntry(letter), sink)) printpath::PrintSourcePages(job, source);
    const printpath::PrintResult& result = printpath::EndJob(job);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    moduleSeconds += result.moduleSeconds;
    return sink.bytes;
}

// Ghostscript's own time: its raster goes nowhere, so that storing 1.3 GB
// of it is not counted as rendering.
void BM_PdfRender(benchmark::State& state) {
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        std::string error;
        if (!RenderPdf(fd, error)) state.SkipWithError(error.c_str());
    }
    close(fd);
}

void BM_PdfStages(benchmark::State& state) {
    const int fd = PdfRaster();
    if (fd < 0) {
        state.SkipWithError("no raster of the PDF");
        return;
    }
    double moduleSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        printpath::CupsRasterSource source(fd, "document");
        bytes = PrintAll(state, source, kPdfEntry, moduleSeconds);
    }
    state.counters["module_s"] = benchmark::Counter(moduleSeconds / static_cast<double>(state.iterations()));
    state.counters["stream_MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6);
}

void BM_PdfEndToEnd(benchmark::State& state) {
    double moduleSeconds = 0;
    for (auto _ : state) {
        printpath::GhostscriptSource source(PdfRequest());
        PrintAll(state, source, kPdfEntry, moduleSeconds);
    }
    state.counters["module_s"] = benchmark::Counter(moduleSeconds / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_Memcpy)->Arg(kPhoto)->Arg(kText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterRead)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterReadPwg)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halftone)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalftoneDither)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Module)->Arg(kPhoto)->Arg(kDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePage)->Arg(kPhoto)->Arg(kDocument)->Arg(kText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfRender)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfStages)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfEndToEnd)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A goal: a row's median over its peer's, at most `most` (or, with
// `least`, at least).
struct Goal {
    const char* what;
    const char* row;
    const char* peer;
    double bound;
    bool least;
    bool realTime;
};

constexpr Goal kGoals[] = {
    {"whole page, ink everywhere, one core", "BM_WholePage/0", "BM_Memcpy/0", 10, false, false},
    {"error diffusion of that page, one core", "BM_Halftone/0", "BM_Memcpy/0", 5, false, false},
    {"colour of that page", "BM_Colour/0", "BM_Memcpy/0", 1.5, false, false},
    {"raster read, CUPS raster", "BM_RasterRead/0", "BM_Memcpy/0", 1.5, false, false},
    {"raster read, PWG raster", "BM_RasterReadPwg/0", "BM_Memcpy/0", 1.5, false, false},
    {"text page (black text on white), whole page", "BM_WholePage/2", "BM_Memcpy/2", 2, false, false},
    {"PDF of many pages: the print path's own stages against Ghostscript's render", "BM_PdfStages", "BM_PdfRender",
     0.25, false, true},
};

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds * 1e3);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // Repetitions in random order, interleaved, unless the command line asks otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleaved.data());
    args.insert(args.begin() + 1, repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    inkband::bench::MedianCollector collector;
    benchmark::ConsoleReporter console;
    inkband::bench::TeeReporter tee(console, collector);
    benchmark::RunSpecifiedBenchmarks(&tee);
    if (!collector.failures.empty()) std::fprintf(stderr, "%s", collector.failures.c_str());

    std::ostringstream table;
    table << "\nThe print path's goals: medians of the repetitions above, each against its peer in this run.\n\n"
          << "| row | ms | peer | peer ms | ratio | goal | met |\n|---|---:|---|---:|---:|---|---|\n";
    for (const Goal& goal : kGoals) {
        const double row = goal.realTime ? collector.RealMedian(goal.row) : collector.Median(goal.row);
        const double peer = goal.realTime ? collector.RealMedian(goal.peer) : collector.Median(goal.peer);
        if (row == 0 || peer == 0) {
            table << "| " << goal.what << " | | " << goal.peer << " | | | | not run |\n";
            continue;
        }
        const double ratio = row / peer;
        const bool met = goal.least ? ratio >= goal.bound : ratio <= goal.bound;
        char ratioText[32];
        char boundText[32];
        std::snprintf(ratioText, sizeof ratioText, goal.bound < 1 ? "%.0f%%" : "%.2fx", goal.bound < 1 ? ratio * 100 : ratio);
        std::snprintf(boundText, sizeof boundText, goal.bound < 1 ? "%.0f%%" : "%.1fx", goal.bound < 1 ? goal.bound * 100 : goal.bound);
        table << "| " << goal.what << " | " << Milliseconds(row) << " | " << goal.peer << " | " << Milliseconds(peer)
              << " | " << ratioText << " | " << (goal.least ? "at least " : "at most ") << boundText << " | "
              << (met ? "yes" : "**no**") << " |\n";
    }
    std::fputs(table.str().c_str(), stdout);
    return 0;
}
