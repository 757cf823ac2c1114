// Writes the seed corpora: jobs like those the tests run (every mode entry,
// two-page and form-feed jobs, the refusals the tests check), the same jobs
// with allocations failing, the streams those jobs send, and lines for the
// run-length coder. Each file is named seed-<what>; reproducers of findings
// sit beside them as finding-<what>.
//
//   inkband_fuzz_seeds CORPUS_FOLDER     (fuzz/corpus)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry_point_job.h"
#include "job_input.h"
#include "jobs/mode_catalog.h"

namespace inkband::fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Seed {
    std::string name;
    Bytes bytes;
};

// Line spec pieces (job_input.h).
void NextLineNumber(JobWriter& w) { w.U8(0); }
// A plane of the page's width, pixels of its levels from `seed`.
void DensePlane(JobWriter& w, uint32_t seed) {
    w.U8(kLevels << 4);
    w.U8(0);
    w.U32(seed);
}

void InitTwoWithJobSettings(JobWriter& w) {
    w.Operation(kInitTwo);
    w.U8(0);  // size 436
    w.JobSettings();
}

// A whole job of entry `index`: the settings check, `pages` pages of `lines`
// lines each, and for a form-feed job the final flush, then OutputClose.
Bytes WholeJob(unsigned index, uint16_t width, bool formFeed, int pages, unsigned lines, uint32_t seed) {
    JobWriter w;
    w.EntrySettings(index, width, formFeed);
    InitTwoWithJobSettings(w);
    for (int page = 0; page < pages; ++page) w.Page(seed + static_cast<uint32_t>(page), lines);
    if (formFeed) {
        w.Operation(kFlush);
        w.Operation(kComplete);
    }
    w.Operation(kClose);
    return w.bytes;
}

unsigned EntryIndex(char letter) {
    const std::span<const jobs::CatalogEntry> catalog = jobs::ModeCatalog();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        if (catalog[i].letter == letter) return static_cast<unsigned>(i);
    }
    return 0;
}

// "seed-entry-k" for entry K.
std::string EntryName(char letter) {
    std::string name = "seed-entry-";
    name += static_cast<char>(letter - 'A' + 'a');
    return name;
}

std::vector<Seed> JobSeeds() {
    std::vector<Seed> seeds;
    const std::span<const jobs::CatalogEntry> catalog = jobs::ModeCatalog();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        const auto index = static_cast<unsigned>(i);
        seeds.push_back({EntryName(catalog[i].letter), WholeJob(index, static_cast<uint16_t>(61 + 7 * i), false, 2, 24,
                                                          0x5EED0000u + index)});
    }
    for (char letter : {'A', 'B', 'K', 'N'}) {
        seeds.push_back({EntryName(letter) + "-form-feed", WholeJob(EntryIndex(letter), 90, true, 2, 24, 0xF0F0u)});
    }

    {  // A form-feed job without pages: the flush sends a job header and a form feed.
        JobWriter w;
        w.EntrySettings(EntryIndex('D'), 100, true);
        InitTwoWithJobSettings(w);
        w.Operation(kFlush);
        w.Operation(kComplete);
        w.Operation(kClose);
        seeds.push_back({"seed-form-feed-job-without-pages", w.bytes});
    }
    {  // Dense 32,767-pixel lines of entry C: the fourth does not fit its band
       // block and is refused, leaving the caller's bytes as they were.
        JobWriter w;
        w.EntrySettings(EntryIndex('C'), 32767, false);
        InitTwoWithJobSettings(w);
        w.Operation(kInitPart);
        w.JobSettings();
        for (int n = 0; n < 4; ++n) {
            w.Operation(kProduce);
            NextLineNumber(w);
            for (int plane = 0; plane < 4; ++plane) DensePlane(w, 0xC0DE0000u + static_cast<uint32_t>(4 * n + plane));
            w.Operation(kComplete);
        }
        w.Operation(kFlush);
        w.Operation(kComplete);
        seeds.push_back({"seed-line-too-wide-for-its-band", w.bytes});
    }
    {  // A later form-feed page narrower than the first holds ten-plane lines
       // to its own width.
        JobWriter w;
        w.EntrySettings(EntryIndex('N'), 100, true);
        InitTwoWithJobSettings(w);
        w.Page(0x0A0A, 20);
        w.Operation(kInitPart);
        w.EntrySettings(EntryIndex('N'), 50, true);
        for (uint16_t pixels : {uint16_t{80}, uint16_t{50}}) {
            w.Operation(kProduce);
            NextLineNumber(w);
            for (int plane = 0; plane < 5; ++plane) {
                w.U8(3 | (kLevels << 4));  // pixel count s16
                w.U8(0);
                w.U16(pixels);
                w.U32(0xAB00u + static_cast<uint32_t>(plane));
            }
            w.Operation(kComplete);
        }
        w.Operation(kFormFeed);
        w.U8(1);
        w.U8(10);
        w.Operation(kComplete);
        w.Operation(kFlush);
        w.Operation(kComplete);
        seeds.push_back({"seed-later-form-feed-page-narrower", w.bytes});
    }
    {  // Every call out of order, before and after the settings check, and
       // every argument null in turn.
        JobWriter w;
        w.EntrySettings(EntryIndex('K'), 64, false);
        for (Op op : {kComplete, kFlush, kProduce, kInitPart, kFormFeed}) {
            w.Operation(op);
            if (op == kProduce) NextLineNumber(w);
            if (op == kProduce) for (int plane = 0; plane < 5; ++plane) DensePlane(w, 7);
            if (op == kInitPart) w.JobSettings();
            if (op == kFormFeed) w.U8(0);
        }
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst}) {
            w.Operation(kInitTwo, null);
            w.U8(0);
            w.JobSettings();
        }
        InitTwoWithJobSettings(w);
        InitTwoWithJobSettings(w);  // the check is over: -1
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst}) {
            w.Operation(kInitPart, null);
            w.JobSettings();
        }
        w.Operation(kInitPart);
        w.JobSettings();
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst, kNullSecond, kNoNull}) {
            w.Operation(kProduce, null);
            NextLineNumber(w);
            for (int plane = 0; plane < 5; ++plane) DensePlane(w, 9);
        }
        for (Op op : {kProduce, kInitPart, kFlush, kFormFeed}) {  // chunks pending
            w.Operation(op);
            if (op == kProduce) {
                NextLineNumber(w);
                for (int plane = 0; plane < 5; ++plane) DensePlane(w, 11);
            }
            if (op == kInitPart) w.JobSettings();
            if (op == kFormFeed) w.U8(0);
        }
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNoNull}) w.Operation(kComplete, null);
        for (NullArgument null : {kNullHandleAddress, kNullHandle, kNullFirst, kNoNull}) w.Operation(kFlush, null);
        w.Operation(kComplete);
        for (unsigned older = 0; older < 6; ++older) {
            w.Operation(kOlderName);
            w.U8(older);
        }
        w.Operation(kOpen, kNullHandleAddress);
        w.Operation(kClose, kNullHandleAddress);
        w.Operation(kClose, kNullHandle);
        w.Operation(kClose);
        w.Operation(kInitTwo);  // a closed job: null handle
        w.U8(0);
        w.JobSettings();
        w.Operation(kOpen);
        InitTwoWithJobSettings(w);
        w.Page(0x1234, 10);
        seeds.push_back({"seed-calls-out-of-order-and-null-arguments", w.bytes});
    }
    {  // Lines far apart: raster skips of many bands, the largest line number
       // and the one after it.
        JobWriter w;
        w.EntrySettings(EntryIndex('A'), 48, false);
        InitTwoWithJobSettings(w);
        w.Operation(kInitPart);
        w.JobSettings();
        const auto line = [&](unsigned kind, uint32_t value) {
            w.Operation(kProduce);
            w.U8(kind);
            if (kind == 4) w.U16(value);
            if (kind == 6) w.U32(value);
            for (int plane = 0; plane < 4; ++plane) DensePlane(w, value + static_cast<uint32_t>(plane));
            w.Operation(kComplete);
        };
        line(0, 0);
        line(4, 40000);
        line(4, 65535);
        line(6, 0x7FFFFFFFu);
        line(0, 0);  // the line after the largest: a caller counting in 32 bits wraps
        w.Operation(kFlush);
        w.Operation(kComplete);
        seeds.push_back({"seed-lines-far-apart", w.bytes});
    }
    return seeds;
}

// Allocation failures: the job seeds with a failure armed before the job
// (once, or from then on), and one that arms failures between pages.
std::vector<Seed> AllocationSeeds(const std::vector<Seed>& jobSeeds) {
    std::vector<Seed> seeds;
    const struct {
        const char* job;
        uint16_t failAt;
        bool forever;
    } armed[] = {
        {"seed-entry-a", 0, false},      {"seed-entry-a", 3, false},         {"seed-entry-k", 12, false},
        {"seed-entry-n", 40, false},     {"seed-entry-g", 25, true},         {"seed-entry-b-form-feed", 30, false},
        {"seed-lines-far-apart", 60, false}, {"seed-calls-out-of-order-and-null-arguments", 5, false},
    };
    for (const auto& a : armed) {
        for (const Seed& job : jobSeeds) {
            if (job.name != a.job) continue;
            JobWriter w;
            w.U16(a.failAt);
            w.U8(a.forever ? 1 : 0);
            w.Append(job.bytes);
            seeds.push_back({job.name + "-failing-" + std::to_string(a.failAt) + (a.forever ? "-on" : ""), w.bytes});
        }
    }
    JobWriter w;
    w.U16(0xFFFF);  // nothing fails at first
    w.U8(0);
    w.EntrySettings(EntryIndex('L'), 120, true);
    InitTwoWithJobSettings(w);
    w.Page(0x77, 30);
    for (unsigned failAt : {0u, 1u, 2u}) {
        w.Operation(kArmFailure);
        w.U16(failAt);
        w.U8(0);
        w.Page(0x78 + failAt, 30);
    }
    w.Operation(kStopFailing);
    w.Page(0x80, 30);
    w.Operation(kFlush);
    w.Operation(kComplete);
    seeds.push_back({"seed-failures-between-pages", w.bytes});
    return seeds;
}

// The streams the job seeds send, with and without their page offsets.
std::vector<Seed> StreamSeeds(const std::vector<Seed>& jobSeeds) {
    std::vector<Seed> seeds;
    for (const Seed& job : jobSeeds) {
        const std::vector<SentJob> sent = RunJobInput(job.bytes.data(), job.bytes.size(), false);
        for (std::size_t k = 0; k < sent.size(); ++k) {
            const SentJob& stream = sent[k];
            if (stream.stream.size() > 16384 || stream.pageStarts.size() > 8) continue;
            std::string name = "seed-stream-";
            name += job.name.substr(5);  // after "seed-"
            if (k > 0) name += "-job-" + std::to_string(k + 1);
            JobWriter with;
            with.U8(1);
            with.U8(static_cast<unsigned>(stream.pageStarts.size()));
            for (std::size_t start : stream.pageStarts) with.U16(static_cast<unsigned>(start));
            with.bytes.insert(with.bytes.end(), stream.stream.begin(), stream.stream.end());
            seeds.push_back({name, with.bytes});
            JobWriter without;
            without.U8(0);
            without.bytes.insert(without.bytes.end(), stream.stream.begin(), stream.stream.end());
            seeds.push_back({name + "-as-one-page", without.bytes});
        }
    }
    return seeds;
}

std::vector<Seed> RunLengthSeeds() {
    std::vector<Seed> seeds;
    const auto raw = [&](const char* name, const Bytes& line) {
        Bytes bytes{0};
        bytes.insert(bytes.end(), line.begin(), line.end());
        seeds.push_back({name, bytes});
    };
    raw("seed-empty", {});
    raw("seed-one-byte", {0x42});
    raw("seed-run-of-128", Bytes(128, 0x11));
    raw("seed-run-of-129", Bytes(129, 0x11));
    Bytes distinct;
    for (int i = 0; i < 300; ++i) distinct.push_back(static_cast<uint8_t>(i * 37));
    raw("seed-300-distinct-bytes", distinct);
    Bytes pairs;
    for (int i = 0; i < 100; ++i) pairs.insert(pairs.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0x80});
    raw("seed-pairs-between-singles", pairs);
    Bytes literalThenPair(125, 0);
    for (std::size_t i = 0; i < literalThenPair.size(); ++i) literalThenPair[i] = static_cast<uint8_t>(i);
    literalThenPair.insert(literalThenPair.end(), {0xEE, 0xEE, 0xEF, 0xEF, 0xF0, 0xF0, 0xF0});
    raw("seed-literal-at-its-limit-then-pairs", literalThenPair);

    JobWriter runs;  // runs: 32,767 bytes in a few runs
    runs.U8(1);
    for (unsigned value : {0x00u, 0xFFu, 0x80u}) {
        runs.U8(0x80);
        runs.U16(12000 - 1);
        runs.U8(value);
    }
    seeds.push_back({"seed-longest-line-as-runs", runs.bytes});
    JobWriter guards;  // short runs, guard pages before both buffers
    guards.U8(1 | 2 | 4);
    for (unsigned k = 0; k < 40; ++k) {
        guards.U8(k % 5);
        guards.U8(k * 11);
    }
    seeds.push_back({"seed-short-runs-guards-before", guards.bytes});
    return seeds;
}

bool Write(const fs::path& folder, const std::vector<Seed>& seeds) {
    std::error_code error;
    fs::create_directories(folder, error);
    for (const Seed& seed : seeds) {
        std::ofstream file(folder / seed.name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).string().c_str());
            return false;
        }
    }
    std::printf("%zu seeds in %s\n", seeds.size(), folder.string().c_str());
    return true;
}

}  // namespace
}  // namespace inkband::fuzz

int main(int argc, char** argv) {
    using namespace inkband::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::vector<Seed> jobs = JobSeeds();
    const bool written = Write(folder / "entry_points", jobs) &&
                         Write(folder / "allocation_failures", AllocationSeeds(jobs)) &&
                         Write(folder / "stream_decoder", StreamSeeds(jobs)) &&
                         Write(folder / "run_length", RunLengthSeeds());
    return written ? 0 : 1;
}
