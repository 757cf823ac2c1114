// inkband-bench: the module's speed on whole pages, against libtiff's
// PackBits coder on the same planes and against copying the planes, plus
// its hot kernels against their plain versions and a long raster skip.
//
// Everything runs in one process, the repetitions of all rows interleaved
// in random order; each row's figure is the median of its repetitions (CPU
// time), and the table gives ratios between rows measured in the same run,
// since absolute times on a shared machine are not comparable between runs.
// Every output is checked before anything is timed.
//
//   inkband-bench [--output=FILE] [--repetitions=N] [--lines=N]
//                 [--library=PATH] [--compare-library=PATH] [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_table.h"
#include "decoder/stream_decoder.h"
#include "kernel_rows.h"
#include "kit/settings.h"
#include "page_check.h"
#include "page_generator.h"
#include "peers.h"

namespace inkband::bench {
namespace {

// How a profile's target is read: as how many times faster than libtiff the module must be, or as
// what share of the plain copy's speed it must reach. Both are the peer's time divided by the
// module's, so a larger figure is better.
enum class Goal { kTimesLibtiff, kShareOfMemcpy };

struct Profile {
    // Goes into the benchmark names and is used again when the medians are fetched, so two
    // profiles with one key would have their times mixed.
    const char* key;
    const char* title;
    char entry;
    Content content;
    int levelsOf4Bit;
    Goal goal;
    // A 3 under kTimesLibtiff wants libtiff to take at least three times as long as the module; a
    // 0.70 under kShareOfMemcpy lets the module take up to 1 / 0.70, about 1.43 times as long as
    // the copy.
    double target;
};

// The table lists the profiles in this order. ProfileRun keeps pointers into the array, so it must
// stay in place for the whole run.
const Profile kProfiles[] = {
    {"text", "text page", 'A', Content::kText, 0, Goal::kTimesLibtiff, 6},
    {"photo-1bit", "photo, 1 bit", 'A', Content::kPhoto, 0, Goal::kTimesLibtiff, 3},
    {"photo-3level", "photo, 3 levels packed", 'B', Content::kPhoto, 0, Goal::kTimesLibtiff, 3},
    {"photo-6level", "photo, 6 levels at 4 bits", 'K', Content::kPhoto, 6, Goal::kTimesLibtiff, 3},
    {"photo-10level", "photo, 10 levels at 4 bits", 'K', Content::kPhoto, 10, Goal::kTimesLibtiff, 3},
    {"photo-N", "photo, entry N (ten planes)", 'N', Content::kPhoto, 0, Goal::kTimesLibtiff, 3},
    {"random", "random bytes", 'A', Content::kRandom, 0, Goal::kTimesLibtiff, 6},
    {"blank", "blank page, 4 planes at 1 bit", 'A', Content::kBlank, 0, Goal::kShareOfMemcpy, 0.70},
    {"blankH", "blank page, 4 planes at 4 and 2 bits", 'H', Content::kBlank, 0, Goal::kShareOfMemcpy, 0.70},
    {"blank-N", "blank page, entry N", 'N', Content::kBlank, 0, Goal::kShareOfMemcpy, 0.50},
};

struct Options {
    std::string output = "bench-table.md";
    int repetitions = 9;
    // Applies to the profile pages; the kernel rows build theirs with kPageLines whatever is given
    // here.
    int lines = kPageLines;
    std::string library = INKBAND_LIBRARY_PATH;
    // Empty means no second build: its rows and its table column are then left out.
    std::string compareLibrary;
};

// One profile's pages and sinks. Where the module rewrites the caller's
// bytes in place (3-level packing, the ten-plane split), every run starts
// from a fresh copy of the pristine page: each peer reads the copy, made
// just before it, so all of them find the page in the same state of the
// caches. Elsewhere all of them read the pristine page as it is.
struct ProfileRun {
    const Profile* profile;
    Page pristine;
    Page copy;
    // Set from the entry before the first job; while false, copy stays empty and Work gives the
    // pristine page itself.
    bool rewritten = false;
    JobSettings settings;
    ByteSink stream;
    ByteSink otherStream;
    std::vector<ByteSink> tiffs;
    std::vector<std::vector<unsigned char>> lineBuffers;

    Page& Work() { return rewritten ? copy : pristine; }
    void Restore() {
        if (!rewritten) return;
        for (std::size_t i = 0; i < copy.planes.size(); ++i) {
            // Copies into the storage the planes already have, so the addresses stay the same from
            // one iteration to the next. The two sides have equal sizes because copy was made from
            // pristine.
            std::memcpy(copy.planes[i].bytes.data(), pristine.planes[i].bytes.data(), pristine.planes[i].bytes.size());
        }
    }
};

// Whether the module rewrites the caller's bytes of this entry.
bool RewritesInput(const kit::CatalogEntry& entry) {
    bool packed = false;
    for (int i = 0; i < entry.inputPlaneCount; ++i) packed = packed || entry.inputs[i].packed;
    return packed || entry.tenPlanes;
}

using Clock = std::chrono::steady_clock;

// Seconds one call of `run` takes, for choosing the iterations of a row.
template <typename Run>
double TimeOnce(Run run) {
    const Clock::time_point start = Clock::now();
    run();
    // Wall time is good enough here: the figure only sets iteration counts, and the table's own
    // times come from the collector.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Iterations that make a repetition last about a tenth of a second.
int64_t IterationsFor(double seconds) {
    // A run of 4 ms gives 25 iterations and one of 0.25 s gives 0, raised to 1. The floor of 1e-7
    // keeps a run too short for the clock from dividing by zero.
    return std::clamp<int64_t>(static_cast<int64_t>(0.1 / std::max(seconds, 1e-7)), 1, 1000000);
}

// Takes this program's own flags out of argv and closes the gaps, so that what is left, the
// program name included, can go to the benchmark library.
bool ParseOptions(int& argc, char** argv, Options& options) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Matches by prefix and returns the text after it, which may be empty. The pointer goes
        // into argv, so it outlives arg.
        auto value = [&](const char* name) -> const char* {
            const std::size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--output=")) {
            options.output = v;
        } else if (const char* r = value("--repetitions=")) {
            // atoi gives 0 for text that is not a number, which becomes one repetition here and 16
            // lines below.
            options.repetitions = std::max(1, std::atoi(r));
        } else if (const char* l = value("--lines=")) {
            options.lines = std::max(16, std::atoi(l));
        } else if (const char* p = value("--library=")) {
            options.library = p;
        } else if (const char* c = value("--compare-library=")) {
            options.compareLibrary = c;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Two decimals under 10 ms, one from there on: 0.0042 s prints as 4.20 and 0.25 s as 250.0.
std::string Milliseconds(double seconds) { return Fixed(seconds * 1000, seconds < 0.01 ? 2 : 1); }

// Google Benchmark set up with the repetitions of all rows interleaved in
// random order, so that a slow moment of the machine spreads over all of
// them; our own options taken out of the command line first.
void Initialize(int argc, char** argv, Options& options) {
    ParseOptions(argc, argv, options);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int benchArgc = static_cast<int>(args.size());
    benchmark::Initialize(&benchArgc, args.data());
}

bool Load(const std::string& path, LoadedModule& module) {
    std::string error;
    module = LoadModule(path, error);
    if (module.handle != nullptr) return true;
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
    return false;
}

// What the first, untimed run of each peer took, for choosing iterations.
struct FirstTimes {
    double module = 0, libtiff = 0, memcpy = 0;
};

// A profile's page and sinks, every peer's output checked (the compared
// build's stream too) and timed once. Empty, or what went wrong.
std::string PrepareProfile(const Profile& profile, const Options& options, const LoadedModule& module,
                           const LoadedModule& other, ProfileRun& r, FirstTimes& times, std::string& notes) {
    r.profile = &profile;
    const kit::CatalogEntry& entry = *kit::FindCatalogEntry(profile.entry);
    r.pristine = MakePage(entry, profile.content, kPageWidth, options.lines, profile.levelsOf4Bit);
    r.rewritten = RewritesInput(entry);
    if (r.rewritten) r.copy = r.pristine;
    r.settings = kit::MakeSettings(entry.choice, static_cast<int16_t>(kPageWidth));
    // The sinks grow in the first run, which is not timed.
    r.stream = ByteSink(1 << 20);
    r.otherStream = ByteSink(1 << 20);
    for (const PlaneImage& plane : r.pristine.planes) {
        r.tiffs.emplace_back(1 << 16);
        r.lineBuffers.emplace_back(static_cast<std::size_t>(plane.stride));
    }
    if (profile.content == Content::kText) {
        for (std::size_t i = 0; i < r.pristine.planes.size(); ++i) {
            if (entry.inputs[i].letter == 'K') {
                notes += "text page coverage (K plane): " +
                         Fixed(100 * Coverage(r.pristine.planes[i], kPageWidth, options.lines), 1) + "%\n";
            }
        }
    }

    std::string failure;
    times.module = TimeOnce([&] { failure = RunModuleJob(module.entry, r.settings, r.Work(), r.stream); });
    if (failure.empty()) failure = CheckStream(r.pristine, r.stream.Bytes());
    if (failure.empty() && other.handle != nullptr) {
        r.Restore();
        failure = RunModuleJob(other.entry, r.settings, r.Work(), r.otherStream);
        if (failure.empty() && r.otherStream.Bytes() != r.stream.Bytes()) {
            failure = "the stream differs from that of " + options.compareLibrary;
        }
    }
    r.Restore();
    times.libtiff = TimeOnce([&] {
        if (failure.empty()) failure = RunLibtiff(r.Work(), r.tiffs);
    });
    if (failure.empty()) failure = CheckLibtiff(r.pristine, r.tiffs);
    times.memcpy = TimeOnce([&] { RunMemcpy(r.Work(), r.lineBuffers); });
    return failure;
}

// The profile's rows: the module, libtiff, memcpy, and the compared build.
void RegisterProfileRows(ProfileRun& r, const FirstTimes& times, const LoadedModule& module, const LoadedModule& other,
                         int repetitions) {
    auto add = [&](const char* peer, double seconds, auto body) {
        const std::string name = std::string("job/") + r.profile->key + "/" + peer;
        benchmark::RegisterBenchmark(name.c_str(), [&r, body](benchmark::State& state) {
            for (auto _ : state) {
                if (r.rewritten) {
                    state.PauseTiming();
                    r.Restore();
                    state.ResumeTiming();
                }
                body(state);
            }
        })->Iterations(IterationsFor(seconds))->Repetitions(repetitions);
    };
    const kit::EntryPoints& entryPoints = module.entry;
    add("module", times.module, [&r, &entryPoints](benchmark::State& state) {
        const std::string failed = RunModuleJob(entryPoints, r.settings, r.Work(), r.stream);
        if (!failed.empty()) state.SkipWithError(failed.c_str());
    });
    add("libtiff", times.libtiff, [&r](benchmark::State& state) {
        const std::string failed = RunLibtiff(r.Work(), r.tiffs);
        if (!failed.empty()) state.SkipWithError(failed.c_str());
    });
    add("memcpy", times.memcpy, [&r](benchmark::State&) { RunMemcpy(r.Work(), r.lineBuffers); });
    if (other.handle != nullptr) {
        const kit::EntryPoints& otherEntry = other.entry;
        add("other", times.module, [&r, &otherEntry](benchmark::State& state) {
            const std::string failed = RunModuleJob(otherEntry, r.settings, r.Work(), r.otherStream);
            if (!failed.empty()) state.SkipWithError(failed.c_str());
        });
    }
}

// A raster skip over 2^31 lines (line 0, then the last line number there
// is), and over half as many: the time should double, not quadruple.
constexpr int32_t kSkips[2] = {INT32_MAX, 1 << 30};

bool RegisterSkipRows(const LoadedModule& module, ByteSink& skipStream, int repetitions) {
    for (const int32_t last : kSkips) {
        const std::string failure = RunSkipJob(module.entry, 'A', last, skipStream);
        const decoder::StreamDecode decoded = decoder::DecodeStream(skipStream.storage.data(), skipStream.size);
        if (!failure.empty() || !decoded.ok || decoded.stats.bandsSkipped != last / 8 - 1) {
            std::fprintf(stderr, "raster skip to line %d: %s%s\n", last, failure.c_str(), decoded.error.c_str());
            return false;
        }
        const std::string name = "skip/" + std::to_string(last);
        const kit::EntryPoints& entryPoints = module.entry;
        benchmark::RegisterBenchmark(name.c_str(), [&entryPoints, &skipStream, last](benchmark::State& state) {
            for (auto _ : state) RunSkipJob(entryPoints, 'A', last, skipStream);
        })->Iterations(IterationsFor(TimeOnce([&] { RunSkipJob(module.entry, 'A', last, skipStream); })))
            ->Repetitions(repetitions);
    }
    return true;
}

// The table's rows of the whole pages; `allMet` falls when one misses.
void PageRows(std::ostringstream& table, const std::vector<std::unique_ptr<ProfileRun>>& runs,
              const MedianCollector& collector, bool compared, bool& allMet) {
    table << "| profile | entry | module ms | libtiff ms | memcpy ms | module vs libtiff | module vs memcpy | target | met |";
    if (compared) table << " vs compared build |";
    table << "\n|---|---|---:|---:|---:|---:|---:|---|---|";
    if (compared) table << "---:|";
    table << "\n";
    for (const auto& run : runs) {
        const Profile& p = *run->profile;
        const std::string prefix = std::string("job/") + p.key + "/";
        const double moduleTime = collector.Median(prefix + "module");
        const double tiff = collector.Median(prefix + "libtiff");
        const double copy = collector.Median(prefix + "memcpy");
        const double timesLibtiff = tiff / moduleTime;
        const double shareOfMemcpy = copy / moduleTime;
        const bool met = p.goal == Goal::kTimesLibtiff ? timesLibtiff >= p.target : shareOfMemcpy >= p.target;
        allMet = allMet && met;
        table << "| " << p.title << " | " << p.entry << " | " << Milliseconds(moduleTime) << " | " << Milliseconds(tiff)
              << " | " << Milliseconds(copy) << " | " << Fixed(timesLibtiff, 2) << "x | "
              << Fixed(100 * shareOfMemcpy, 0) << "% | "
              << (p.goal == Goal::kTimesLibtiff ? "at least " + Fixed(p.target, 0) + "x libtiff"
                                                : "at least " + Fixed(100 * p.target, 0) + "% of memcpy")
              << " | " << (met ? "yes" : "**no**") << " |";
        if (compared) table << " " << Fixed(collector.Median(prefix + "other") / moduleTime, 2) << "x |";
        table << "\n";
    }
}

void SkipRow(std::ostringstream& table, const MedianCollector& collector, bool compared, bool& allMet) {
    const double skipFull = collector.Median("skip/" + std::to_string(kSkips[0]));
    const double skipHalf = collector.Median("skip/" + std::to_string(kSkips[1]));
    const bool skipMet = skipFull < 0.005 && skipFull / skipHalf < 3;
    allMet = allMet && skipMet;
    table << "| raster skip over 2^31 lines (whole job) | A | " << Milliseconds(skipFull) << " | | | | | under 5 ms, "
          << "linear (half the skip: " << Milliseconds(skipHalf) << " ms, ratio " << Fixed(skipFull / skipHalf, 2)
          << ") | " << (skipMet ? "yes" : "**no**") << " |";
    if (compared) table << " |";
    table << "\n";
}

void KernelRows(std::ostringstream& table, const std::vector<KernelRow>& kernels, const MedianCollector& collector) {
    if (kernels.empty()) return;
    table << "\n| kernel | works on | plain ms | fast ms | speed-up |\n|---|---|---:|---:|---:|\n";
    for (const KernelRow& row : kernels) {
        const double plain = collector.Median(row.plain);
        const double fast = collector.Median(row.fast);
        table << "| " << row.title << " | " << row.note << " | " << Milliseconds(plain) << " | " << Milliseconds(fast)
              << " | " << Fixed(plain / fast, 2) << "x |\n";
    }
}

int Run(int argc, char** argv) {
    Options options;
    Initialize(argc, argv, options);
    LoadedModule module;
    LoadedModule other;
    if (!Load(options.library, module)) return 1;
    if (!options.compareLibrary.empty() && !Load(options.compareLibrary, other)) return 1;

    // Pages, checks and a first timing of every peer, then the rows.
    std::vector<std::unique_ptr<ProfileRun>> runs;
    std::string notes;
    for (const Profile& profile : kProfiles) {
        auto run = std::make_unique<ProfileRun>();
        FirstTimes times;
        const std::string failure = PrepareProfile(profile, options, module, other, *run, times, notes);
        if (!failure.empty()) {
            std::fprintf(stderr, "%s: %s\n", profile.key, failure.c_str());
            return 1;
        }
        RegisterProfileRows(*run, times, module, other, options.repetitions);
        runs.push_back(std::move(run));
    }
    ByteSink skipStream(1 << 20);
    if (!RegisterSkipRows(module, skipStream, options.repetitions)) return 1;
    std::vector<KernelRow> kernels;
    const std::string kernelFailure = RegisterKernelRows(options.repetitions, kernels);
    if (!kernelFailure.empty()) {
        std::fprintf(stderr, "kernels: %s\n", kernelFailure.c_str());
        return 1;
    }

    std::fprintf(stderr, "outputs checked; timing %d repetitions of every row", options.repetitions);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::fputc('\n', stderr);
    if (!collector.failures.empty()) {
        std::fprintf(stderr, "%s", collector.failures.c_str());
        return 1;
    }

    std::ostringstream table;
    bool allMet = true;
    const bool compared = other.handle != nullptr;
    table << "Pages: A4 at 600 dpi, " << kPageWidth << " pixels by " << options.lines
          << " lines; median CPU time per page of " << options.repetitions
          << " interleaved repetitions; the module's kernels: " << KernelLevelName() << ".\n\n";
    PageRows(table, runs, collector, compared, allMet);
    SkipRow(table, collector, compared, allMet);
    KernelRows(table, kernels, collector);
    table << "\n" << notes;
    table << (allMet ? "Every target is met.\n" : "Not every target is met.\n");

    std::fputs(table.str().c_str(), stdout);
    std::ofstream file(options.output);
    file << table.str();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", options.output.c_str());
        return 1;
    }
    std::fprintf(stderr, "table written to %s\n", options.output.c_str());
    return 0;
}

}  // namespace
}  // namespace inkband::bench

int main(int argc, char** argv) { return inkband::bench::Run(argc, argv); }
