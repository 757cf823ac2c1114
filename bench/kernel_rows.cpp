#include "kernel_rows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include "encode/pixel_span.h"
#include "encode/run_length.h"
#include "page_generator.h"

namespace inkband::bench {

namespace {

// The lines a row works on: every plane line of a page.
struct Lines {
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

// Pages shared by the rows, made once.
struct Pages {
    Page text, photo4, photo1;
};

Pages& SharedPages(int lines) {
    static std::unique_ptr<Pages> pages;
    if (!pages) {
        pages = std::make_unique<Pages>();
        pages->text = MakePage(*jobs::FindCatalogEntry('A'), Content::kText, kPageWidth, lines);
        pages->photo4 = MakePage(*jobs::FindCatalogEntry('K'), Content::kPhoto, kPageWidth, lines, 10);
        pages->photo1 = MakePage(*jobs::FindCatalogEntry('A'), Content::kPhoto, kPageWidth, lines);
    }
    return *pages;
}

double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Registers a row's two benchmarks; each iteration runs `body` once.
void AddRow(std::vector<KernelRow>& rows, int repetitions, const std::string& key, const std::string& title,
            const std::string& note, std::function<void()> plain, std::function<void()> fast) {
    const std::string plainName = "kernel/" + key + "/plain", fastName = "kernel/" + key + "/fast";
    for (const auto& [name, body] : {std::pair{plainName, plain}, std::pair{fastName, fast}}) {
        const double seconds = SecondsOf(body);
        const auto iterations = std::max<int64_t>(1, static_cast<int64_t>(0.05 / std::max(seconds, 1e-7)));
        benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
            for (auto _ : state) body();
        })->Iterations(iterations)->Repetitions(repetitions);
    }
    rows.push_back({title, plainName, fastName, note});
}

// ------------------------------------------------------------ span search


template <typename First, typename Last>
int64_t SearchSpans(const Lines& lines, First first, Last last) {
    int64_t sum = 0;
    for (std::size_t i = 0; i < lines.data.size(); ++i) {
        const int32_t low = first(lines.data[i], 0, lines.bytes[i]);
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
        total += coder(output.data(), lines.data[i], static_cast<uint16_t>(lines.bytes[i]));
    }
    return total;
}

}  // namespace

std::string RegisterKernelRows(int repetitions, std::vector<KernelRow>& rows) {
    Pages& pages = SharedPages(kPageLines);

    // Span search: the text page's four planes, three of them blank.
    auto textLines = std::make_shared<Lines>(LinesOf(pages.text));
    if (SearchSpans(*textLines, FirstNonZeroByte, LastNonZeroByte) !=
        SearchSpans(*textLines, FirstNonZeroByteBytewise, LastNonZeroByteBytewise)) {
        return "the span search differs from its plain version";
    }
    AddRow(rows, repetitions, "span", "span search (first and last non-zero byte)", "text page, 4 planes",
           [textLines] { benchmark::DoNotOptimize(SearchSpans(*textLines, FirstNonZeroByteBytewise, LastNonZeroByteBytewise)); },
           [textLines] { benchmark::DoNotOptimize(SearchSpans(*textLines, FirstNonZeroByte, LastNonZeroByte)); });

    // Coder: whole lines of the 4-bit photo at 10 levels and the 1-bit photo.
    for (const auto& [key, title, page] :
         {std::tuple{"coder-4bit", "run-length coder", &pages.photo4}, std::tuple{"coder-1bit", "run-length coder", &pages.photo1}}) {
        auto lines = std::make_shared<Lines>(LinesOf(*page));
        auto output = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(EncodedBound(kPageWidth)));
        std::vector<unsigned char> plainOut(output->size());
        for (std::size_t i = 0; i < lines->data.size(); ++i) {
            const auto n = static_cast<uint16_t>(lines->bytes[i]);
            const uint16_t a = EncodeRuns(output->data(), lines->data[i], n);
            const uint16_t b = EncodeRunsPlain(plainOut.data(), lines->data[i], n);
            if (a != b || std::memcmp(output->data(), plainOut.data(), a) != 0) return "the coder differs from its plain version";
        }
        const std::string note = page == &pages.photo4 ? "photo, 10 levels at 4 bits, whole lines" : "photo, 1 bit, whole lines";
        AddRow(rows, repetitions, key, title, note,
               [lines, output] { benchmark::DoNotOptimize(CodeLines(*lines, *output, EncodeRunsPlain)); },
               [lines, output] { benchmark::DoNotOptimize(CodeLines(*lines, *output, EncodeRuns)); });
    }
    return "";
}

}  // namespace inkband::bench
