#include "kernel_rows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include "core/band_block.h"
#include "core/output_block.h"
#include "encode/kernel_table.h"
#include "encode/line_capture.h"
#include "encode/line_record.h"
#include "encode/pixel_span.h"
#include "encode/raster_line.h"
#include "encode/run_length.h"
#include "encode/ten_plane_split.h"
#include "kit/settings.h"
#include "platform/cpu_features.h"
#include "page_generator.h"

namespace inkband::bench {

namespace {

// The lines a row works on: every plane line of a page.
struct Lines {
    // Pointers into the page's own bytes, so the page must outlive this and its planes must not be
    // reallocated. Entry i of bytes is the length of line i.
    std::vector<unsigned char*> data;
    std::vector<int32_t> bytes;
};

Lines LinesOf(Page& page) {
    Lines lines;
    for (PlaneImage& plane : page.planes) {
        for (int y = 0; y < page.lines; ++y) {
            lines.data.push_back(plane.Line(y));
            lines.bytes.push_back(plane.stride);
        }
    }
    return lines;
}

// Pages shared by the rows, made once; the rows that rewrite a page work
// on a copy of it restored before each iteration.
struct Pages {
    Page text, photo4, photo1, photo3, photoN;
    Page work3, workN;
};

Pages& SharedPages(int lines) {
    static std::unique_ptr<Pages> pages;
    if (!pages) {
        pages = std::make_unique<Pages>();
        pages->text = MakePage(*kit::FindCatalogEntry('A'), Content::kText, kPageWidth, lines);
        pages->photo4 = MakePage(*kit::FindCatalogEntry('K'), Content::kPhoto, kPageWidth, lines, 10);
        pages->photo1 = MakePage(*kit::FindCatalogEntry('A'), Content::kPhoto, kPageWidth, lines);
        pages->photo3 = MakePage(*kit::FindCatalogEntry('B'), Content::kPhoto, kPageWidth, lines);
        pages->photoN = MakePage(*kit::FindCatalogEntry('N'), Content::kPhoto, kPageWidth, lines);
        pages->work3 = pages->photo3;
        pages->workN = pages->photoN;
    }
    return *pages;
}

void RestorePage(Page& work, const Page& pristine) {
    // The sizes are equal, so the assignment reuses the storage the working plane has.
    for (std::size_t i = 0; i < work.planes.size(); ++i) work.planes[i].bytes = pristine.planes[i].bytes;
}

double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Registers a row's two benchmarks; each iteration runs `body` once, after
// `prepare` (when given) with the clock stopped.
void AddRow(std::vector<KernelRow>& rows, int repetitions, const std::string& key, const std::string& title,
            const std::string& note, std::function<void()> plain, std::function<void()> fast,
            std::function<void()> prepare = {}) {
    const std::string plainName = "kernel/" + key + "/plain", fastName = "kernel/" + key + "/fast";
    for (const auto& [name, body] : {std::pair{plainName, plain}, std::pair{fastName, fast}}) {
        const double seconds = SecondsOf(body);
        if (prepare) prepare();
        // One call of 2 ms gives 25 iterations, about 0.05 s a repetition; a call longer than that
        // still runs once.
        const auto iterations = std::max<int64_t>(1, static_cast<int64_t>(0.05 / std::max(seconds, 1e-7)));
        // The functions are captured by value: this copy is what keeps a body's shared data alive
        // until the benchmarks run.
        benchmark::RegisterBenchmark(name.c_str(), [body, prepare](benchmark::State& state) {
            for (auto _ : state) {
                if (prepare) {
                    state.PauseTiming();
                    prepare();
                    state.ResumeTiming();
                }
                body();
            }
        })->Iterations(iterations)->Repetitions(repetitions);
    }
    rows.push_back({title, plainName, fastName, note});
}

// ------------------------------------------------------- ternary packing

template <typename Pack>
int64_t PackPlanes(Page& page, Pack pack) {
    int64_t total = 0;
    const kit::CatalogEntry& entry = *page.entry;
    for (std::size_t i = 0; i < page.planes.size(); ++i) {
        if (!entry.inputs[i].packed) continue;
        for (int y = 0; y < page.lines; ++y) {
            WorkingLine line{page.planes[i].Line(y), page.width, 0, 0};
            pack(line);
            total += line.pixelCount + line.leadingBlank;
        }
    }
    return total;
}

// ------------------------------------------------------- ten-plane split

// A ten-plane context set up by the test build's own entry points.
struct SplitContext {
    OutputContext* handle = nullptr;
    // Also runs when MakeSplitContext gives up after a failed call.
    ~SplitContext() { OutputClose(&handle); }
};

std::unique_ptr<SplitContext> MakeSplitContext() {
    auto split = std::make_unique<SplitContext>();
    const JobSettings settings = kit::MakeSettings(kit::FindCatalogEntry('N')->choice, kPageWidth);
    if (OutputOpen(&split->handle) != OUTPUT_STATUS_OPENED || OutputInitTwo(&split->handle, &settings, OUTPUT_SETTINGS_SIZE) != 0 ||
        OutputInitPart(&split->handle, &settings) != 0) {
        return nullptr;
    }
    return split;
}

// Splits every line of `page` with the kernels of `kernels`; a digest of the
// positions found.
int64_t SplitPage(OutputContext& context, Page& page, const KernelSet& kernels) {
    context.speed.kernels = &kernels;
    int64_t digest = 0;
    for (int y = 0; y < page.lines; ++y) {
        CallerLine line{};
        line.lineNumber = y;
        for (int i = 0; i < 5; ++i) {
            line.planes[i] = CallerPlane{page.planes[static_cast<std::size_t>(i)].Line(y), static_cast<int16_t>(page.width), 0, 0};
        }
        for (int j = 0; j < 10; ++j) context.lines[j].data = context.lineBuffers[j];
        SplitTenPlanes(context, line);
        for (int j = 0; j < 10; ++j) digest = digest * 31 + context.planes[j].current.firstByte + context.planes[j].current.lastByte;
    }
    return digest;
}

// ---------------------------------------------------------- record append

// Every plane line of `page` as a record in a band block, emptied when full,
// coded with the coder of `kernels`; the spans found with those of `search`.
int64_t AppendRecords(const Lines& lines, OutputBlock& block, const KernelSet& kernels, const KernelSet& search) {
    int64_t total = 0;
    for (std::size_t i = 0; i < lines.data.size(); ++i) {
        const WorkingLine line{lines.data[i], lines.bytes[i] * 2, 0, 0};
        LinePosition position = kInitialLinePosition;
        int32_t first = 0;
        int32_t last = 0;
        position.blankState = FindByteSpan(line, 1, first, last, search);
        position.firstByte = static_cast<uint32_t>(first);
        position.lastByte = static_cast<uint32_t>(last);
        if (block.capacity - FillLength(block) < LineRecordBound(position)) {
            total += FillLength(block);
            EmptyBandBlock(block);
        }
        AppendLineRecord(position, block, line.data, kernels);
    }
    return total + FillLength(block);
}

// ------------------------------------------------------------ span search


template <typename First, typename Last>
int64_t SearchSpans(const Lines& lines, First first, Last last) {
    int64_t sum = 0;
    for (std::size_t i = 0; i < lines.data.size(); ++i) {
        const int32_t low = first(lines.data[i], 0, lines.bytes[i]);
        // A first position at the line's length means a blank line, where there is nothing for the
        // second search to find. Positions 3 and 10 add 3 * 31 + 10 = 103 to the sum; a blank line
        // of 100 bytes adds 100 * 31 - 1 = 3099.
        const int32_t high = low < lines.bytes[i] ? last(lines.data[i], low, lines.bytes[i]) : -1;
        sum += low * 31 + high;
    }
    return sum;
}

// ------------------------------------------------------------------ coder

template <typename Coder>
int64_t CodeLines(const Lines& lines, std::vector<unsigned char>& output, Coder coder) {
    int64_t total = 0;
    for (std::size_t i = 0; i < lines.data.size(); ++i) {
        // Every line is coded to the start of output, over the one before, so the buffer only has
        // to hold one coded line. The length must fit in 16 bits.
        total += coder(output.data(), lines.data[i], static_cast<uint16_t>(lines.bytes[i]));
    }
    return total;
}

// The rows of the kernel table this processor runs, after the plain one.
std::vector<const KernelSet*> FastRows() {
    const CpuFeatures cpu = DetectCpuFeatures();
    std::vector<const KernelSet*> fast;
    for (const KernelSet& row : kKernelTable) {
        if (&row != &kPlainKernels && Runs(cpu, row)) fast.push_back(&row);
    }
    return fast;
}

}  // namespace

const char* KernelLevelName() { return FastestKernels(DetectCpuFeatures()).name; }

// Every fast row is checked against the plain one; the fast column times
// the row a context runs on this processor.
std::string RegisterKernelRows(int repetitions, std::vector<KernelRow>& rows) {
    Pages& pages = SharedPages(kPageLines);
    const KernelSet& plain = kPlainKernels;
    const KernelSet& fastest = FastestKernels(DetectCpuFeatures());
    const std::vector<const KernelSet*> fastRows = FastRows();

    // Span search: the text page's four planes, three of them blank.
    auto textLines = std::make_shared<Lines>(LinesOf(pages.text));
    for (const KernelSet* row : fastRows) {
        if (SearchSpans(*textLines, row->firstNonZeroByte, row->lastNonZeroByte) !=
            SearchSpans(*textLines, plain.firstNonZeroByte, plain.lastNonZeroByte)) {
            return std::string("the ") + row->name + " span search differs from its plain version";
        }
    }
    AddRow(rows, repetitions, "span", "span search (first and last non-zero byte)", "text page, 4 planes",
           [textLines, &plain] { benchmark::DoNotOptimize(SearchSpans(*textLines, plain.firstNonZeroByte, plain.lastNonZeroByte)); },
           [textLines, &fastest] { benchmark::DoNotOptimize(SearchSpans(*textLines, fastest.firstNonZeroByte, fastest.lastNonZeroByte)); });

    // Coder: whole lines of the 4-bit photo at 10 levels and the 1-bit photo.
    for (const auto& [key, title, page] :
         {std::tuple{"coder-4bit", "run-length coder", &pages.photo4}, std::tuple{"coder-1bit", "run-length coder", &pages.photo1}}) {
        auto lines = std::make_shared<Lines>(LinesOf(*page));
        auto output = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(EncodedBound(kPageWidth)));
        std::vector<unsigned char> plainOut(output->size());
        for (const KernelSet* row : fastRows) {
            for (std::size_t i = 0; i < lines->data.size(); ++i) {
                const auto n = static_cast<uint16_t>(lines->bytes[i]);
                const uint16_t a = row->encodeRuns(output->data(), lines->data[i], n);
                const uint16_t b = plain.encodeRuns(plainOut.data(), lines->data[i], n);
                if (a != b || std::memcmp(output->data(), plainOut.data(), a) != 0) {
                    return std::string("the ") + row->name + " coder differs from its plain version";
                }
            }
        }
        const std::string note = page == &pages.photo4 ? "photo, 10 levels at 4 bits, whole lines" : "photo, 1 bit, whole lines";
        AddRow(rows, repetitions, key, title, note,
               [lines, output, &plain] { benchmark::DoNotOptimize(CodeLines(*lines, *output, plain.encodeRuns)); },
               [lines, output, &fastest] { benchmark::DoNotOptimize(CodeLines(*lines, *output, fastest.encodeRuns)); });
    }

    // Ternary packing: the packed planes of the 3-level photo (entry B).
    auto pack = [&pages] { RestorePage(pages.work3, pages.photo3); };
    for (const KernelSet* row : fastRows) {
        pack();
        const int64_t fast = PackPlanes(pages.work3, row->packTernaryLine);
        pack();
        if (fast != PackPlanes(pages.work3, plain.packTernaryLine)) {
            return std::string("the ") + row->name + " ternary packing differs from its plain version";
        }
    }
    AddRow(rows, repetitions, "ternary", "ternary packing", "photo, 3 levels, planes C M K",
           [&pages, &plain] { benchmark::DoNotOptimize(PackPlanes(pages.work3, plain.packTernaryLine)); },
           [&pages, &fastest] { benchmark::DoNotOptimize(PackPlanes(pages.work3, fastest.packTernaryLine)); }, pack);

    // Ten-plane split: the photo through entry N, every input plane; each
    // kernel row in a context of its own, as a job has it.
    std::shared_ptr<SplitContext> plainSplit = MakeSplitContext(), fastSplit = MakeSplitContext();
    if (!plainSplit || !fastSplit) return "no ten-plane context";
    auto restoreN = [&pages] { RestorePage(pages.workN, pages.photoN); };
    restoreN();
    const int64_t plainDigest = SplitPage(*plainSplit->handle, pages.workN, plain);
    for (const KernelSet* row : fastRows) {
        std::unique_ptr<SplitContext> rowSplit = MakeSplitContext();
        if (!rowSplit) return "no ten-plane context";
        restoreN();
        if (SplitPage(*rowSplit->handle, pages.workN, *row) != plainDigest) {
            return std::string("the ") + row->name + " ten-plane split differs from its plain version";
        }
    }
    AddRow(rows, repetitions, "split", "ten-plane split", "photo, entry N, 5 planes into 10",
           [plainSplit, &pages, &plain] { benchmark::DoNotOptimize(SplitPage(*plainSplit->handle, pages.workN, plain)); },
           [fastSplit, &pages, &fastest] { benchmark::DoNotOptimize(SplitPage(*fastSplit->handle, pages.workN, fastest)); },
           restoreN);

    // Record append: every line of the 10-level photo as a line record.
    auto photoLines = std::make_shared<Lines>(LinesOf(pages.photo4));
    auto blockBytes = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(kBandBlockBytes));
    auto block = std::make_shared<OutputBlock>();
    block->base = blockBytes->data();
    block->capacity = kBandBlockBytes;
    StartBandBlock(*block);
    const int64_t plainBytes = AppendRecords(*photoLines, *block, plain, fastest);
    for (const KernelSet* row : fastRows) {
        EmptyBandBlock(*block);
        if (AppendRecords(*photoLines, *block, *row, fastest) != plainBytes) {
            return std::string("the ") + row->name + " record append differs from its plain version";
        }
    }
    AddRow(rows, repetitions, "record", "record append (prefix, coder, length)", "photo, 10 levels at 4 bits",
           [photoLines, block, blockBytes, &plain, &fastest] { benchmark::DoNotOptimize(AppendRecords(*photoLines, *block, plain, fastest)); },
           [photoLines, block, blockBytes, &fastest] { benchmark::DoNotOptimize(AppendRecords(*photoLines, *block, fastest, fastest)); });
    return "";
}

}  // namespace inkband::bench
