/*
 * Builds print jobs from seeded pseudo-random numbers, drives them through a set of entry points
 * and records the bytes sent and the calls made. RunLoaderJob ties the parts together: a catalog
 * entry gives the settings and plane formats, ProducePage makes the lines, and callbacks on the
 * module job collect the stream and the call list. A job's generator, module and outcome are
 * locals of that function, so runs on different threads share just the constant job list and entry
 * points. RunAllJobs writes the results to a folder, where two runs can be compared.
 */
#include "windows/loader_jobs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <type_traits>

#include "kit/mode_catalog.h"
#include "kit/module_job.h"
#include "kit/settings.h"

namespace inkband::loader {

using kit::CallKind;
using kit::CallReport;

namespace {

// Text of words and numbers, for the call lists and failure reports.
void Append(std::string& text, const char* words) { text += words; }
void Append(std::string& text, const std::string& words) { text += words; }
// Without this overload a char would go to the integral template below and be written as its
// number: 'A' would appear as 65.
void Append(std::string& text, char letter) { text += letter; }
template <typename Number>
    requires std::is_integral_v<Number>
void Append(std::string& text, Number number) {
    text += std::to_string(static_cast<long long>(number));
}
template <typename... Parts>
std::string Text(const Parts&... parts) {
    std::string text;
    (Append(text, parts), ...);
    return text;
}

// One input plane as the driver core delivers it.
struct PlaneFormat {
    int levels;
    int bitsPerPixel;
};

// A small generator with a fixed seed per job: the same numbers on every
// platform.
struct Generator {
    // Must not start at 0: shifts and exclusive-ors of 0 give 0 again, so each number drawn would
    // be 0. The order of draws is part of a job's definition, and one draw more or less changes
    // the data that follows it.
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to bound - 1. The bound must be positive, since 0 would divide by zero.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<uint32_t>(bound)); }
};

// The pixel bytes of one plane line and the counts that describe them.
struct PlaneData {
    std::vector<unsigned char> bytes;
    PlaneLine line{};
    bool present = true;  // false: the plane line's data pointer is null
};

// Pixels are packed from the high bits down. With 2 bits per pixel, pixel 5 is in byte 1 at shift
// 8 - 2 * (1 + 1) = 4. The value is ORed in, so the pixel's bits must still be zero and each pixel
// may be set just once.
void SetPixel(std::vector<unsigned char>& bytes, int bitsPerPixel, int pixel, int value) {
    const int perByte = 8 / bitsPerPixel;
    const int index = pixel / perByte;
    const int bitPosition = 8 - bitsPerPixel * (pixel % perByte + 1);
    bytes[static_cast<std::size_t>(index)] =
        static_cast<unsigned char>(bytes[static_cast<std::size_t>(index)] | (value << bitPosition));
}

// Fills pixels [first, end) with runs of repeated values and stretches of
// single values, the kinds of data the run-length coder distinguishes.
void FillPixels(Generator& generator, PlaneData& plane, const PlaneFormat& format, int first, int end) {
    int pixel = first;
    while (pixel < end) {
        // The inner draw picks the bound: one time in four the run is 1 to 40 pixels long,
        // otherwise 1 to 6. The loop below cuts a run off at end.
        const int run = 1 + generator.Below(generator.Below(4) == 0 ? 40 : 6);
        const bool repeat = generator.Below(2) == 0;
        int value = generator.Below(format.levels);
        for (int k = 0; k < run && pixel < end; ++k, ++pixel) {
            if (!repeat) value = generator.Below(format.levels);
            SetPixel(plane.bytes, format.bitsPerPixel, pixel, value);
        }
    }
}

// How a given line's planes look.
enum class LineShape { kNullPlanes, kZeroBytes, kAllLeadingBlank, kMixed };

PlaneData MakePlane(Generator& generator, const PlaneFormat& format, int16_t lineWidth, LineShape shape) {
    PlaneData plane;
    int pixelCount = lineWidth;
    // Some mixed planes are shorter than the line, down to 0 pixels. The shape is tested first, so
    // other shapes use no draw here.
    if (shape == LineShape::kMixed && generator.Below(6) == 0) pixelCount = generator.Below(lineWidth + 1);
    plane.line.pixelCount = static_cast<int16_t>(pixelCount);
    // Rounds up to whole bytes: 203 pixels of 1 bit need (203 + 7) / 8 = 26 bytes.
    const std::size_t byteCount =
        (static_cast<std::size_t>(pixelCount) * static_cast<std::size_t>(format.bitsPerPixel) + 7) / 8;
    plane.bytes.assign(byteCount == 0 ? 1 : byteCount, 0);
    switch (shape) {
        case LineShape::kNullPlanes:
            plane.present = false;
            return plane;
        case LineShape::kZeroBytes:
            break;  // data present, every pixel 0
        case LineShape::kAllLeadingBlank:
            plane.line.leadingBlank = static_cast<int16_t>(pixelCount);
            break;
        case LineShape::kMixed: {
            // An empty plane must leave here, because Below(0) further down would divide by zero.
            if (generator.Below(4) == 0 || pixelCount == 0) {
                plane.present = false;
                return plane;
            }
            int first = generator.Below(pixelCount);
            // Keeps at least one pixel and stays inside the plane: with 10 pixels and first at 4,
            // end is 5 to 10.
            int end = first + 1 + generator.Below(pixelCount - first);
            if (generator.Below(3) == 0) {  // the whole line
                first = 0;
                end = pixelCount;
            }
            FillPixels(generator, plane, format, first, end);
            // The caller's blank counts may stop short of the data.
            plane.line.leadingBlank = static_cast<int16_t>(first - generator.Below(first + 1) / 2);
            plane.line.trailingBlank = static_cast<int16_t>((pixelCount - end) - generator.Below(pixelCount - end + 1) / 2);
            break;
        }
    }
    return plane;
}

// The call list's name of a call.
std::string CallText(const CallReport& report) {
    switch (report.call) {
        case CallKind::kOpen: return "open";
        case CallKind::kInitTwo: return "init two";
        case CallKind::kInitPart: return "init part";
        case CallKind::kProduce: return Text("page ", report.page, " line ", report.lineNumber);
        case CallKind::kComplete: return "complete";
        case CallKind::kFlush: return "flush";
        case CallKind::kFormFeed: return "form feed";
        case CallKind::kClose: return "close";
    }
    return "?";
}

// One line of the call list: the call, its status, and a producing call's
// chunk lengths.
void AppendCall(test::JobOutcome& output, const CallReport& report) {
    // A close is listed without a status.
    if (report.call == CallKind::kClose) {
        output.calls += "close\n";
        return;
    }
    std::string text = Text(CallText(report), ": status ", report.status);
    if (report.chunks != nullptr) {
        const ChunkList& list = *report.chunks;
        Append(text, Text(", chunks ", list.count, ":"));
        for (int i = 0; i < list.count && i < 108; ++i) Append(text, Text(" ", list.chunks[i].length));
    }
    text += "\n";
    output.calls += text;
}

// Produces one page's lines: a few lines left out here and there, a stretch
// of several bands left out, lines without data, and, on later pages, a
// first line below band 0.
bool ProducePage(const Job& job, const kit::CatalogEntry& entry, int page, Generator& generator,
                 kit::ModuleJob& module) {
    const int32_t firstLine = page == 0 ? 0 : 37;
    const int32_t gapStart = job.pageLines * 2 / 5;
    const int32_t gapEnd = gapStart + (job.pageLines >= 120 ? 40 : 20);
    for (int32_t lineNumber = firstLine; lineNumber < job.pageLines; ++lineNumber) {
        if (lineNumber >= gapStart && lineNumber < gapEnd) continue;
        if (generator.Below(8) == 0) continue;

        // One shape holds for all planes of a line, mixed in seven cases of ten. Mixed planes
        // still draw their own lengths and contents.
        LineShape shape = LineShape::kMixed;
        switch (generator.Below(10)) {
            case 0: shape = LineShape::kNullPlanes; break;
            case 1: shape = LineShape::kZeroBytes; break;
            case 2: shape = LineShape::kAllLeadingBlank; break;
            default: break;
        }
        // Owns the pixel bytes that line points to, so it must live until ProduceLine returns. An
        // entry may have at most 5 input planes.
        PlaneData planes[5];
        RasterLine line{};
        line.lineNumber = lineNumber;
        line.reserved = static_cast<int32_t>(generator.Next() & 0x7FFFFFFF);  // not read
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            const PlaneFormat format{entry.inputs[i].levels, entry.inputs[i].bitsPerPixel};
            planes[i] = MakePlane(generator, format, job.lineWidth, shape);
            line.planes[i] = planes[i].line;
            // Taken after the plane has reached its place in the array, so the pointer belongs to
            // the vector that stays alive.
            line.planes[i].data = planes[i].present ? planes[i].bytes.data() : nullptr;
            line.planes[i].reserved = static_cast<int16_t>(generator.Below(0x7FFF));  // not read
        }
        if (!kit::ProduceLine(module, line)) return false;
    }
    return true;
}

}  // namespace

const std::vector<Job>& Jobs() {
    // Built once on first use, which C++ makes safe when several threads arrive together, and
    // constant afterwards. Names must differ, because RunAllJobs makes file names from them.
    static const std::vector<Job> jobs = {
        {"layout1-entry-a", 'A', 203, 0, 2, 96, 0x1A2B3C01u},
        {"layout1-entry-b-ternary", 'B', 161, 0, 1, 150, 0x1A2B3C02u},
        {"layout2-entry-d", 'D', 300, 0, 1, 96, 0x1A2B3C03u},
        {"layout3-entry-h", 'H', 150, 0, 1, 150, 0x1A2B3C04u},
        {"layout4-entry-g", 'G', 149, 0, 1, 150, 0x1A2B3C05u},
        {"layout5-entry-k", 'K', 150, 0, 1, 150, 0x1A2B3C06u},
        {"layout6-entry-l", 'L', 151, 0, 1, 150, 0x1A2B3C07u},
        {"layout6-entry-n", 'N', 150, 0, 2, 150, 0x1A2B3C08u},
        {"layout1-entry-a-form-feed", 'A', 120, 1, 2, 64, 0x1A2B3C09u},
    };
    return jobs;
}

// Returns the outcome even when the job fails: failure is then not empty, and stream and calls
// hold what was recorded up to that point.
test::JobOutcome RunLoaderJob(const kit::EntryPoints& entryPoints, const Job& job) {
    test::JobOutcome output;
    const kit::CatalogEntry* entry = kit::FindCatalogEntry(job.entry);
    if (entry == nullptr) {
        output.failure = Text("no mode entry ", job.entry);
        return output;
    }
    Generator generator{job.seed};
    kit::ModuleJob module;
    // Both callbacks write to output by reference, so output must outlive the calls made through
    // module.
    module.send = [&](const ChunkList& list) {
        kit::AppendChunks(list, output.stream);
        return true;
    };
    module.observe = [&](const CallReport& report) { AppendCall(output, report); };
    const JobSettings settings = kit::MakeSettings(entry->choice, job.lineWidth, job.formFeed);
    if (kit::OpenJob(module, entryPoints, settings)) {
        for (int page = 0; page < job.pages; ++page) {
            // The order is start, lines, end, and the first step that fails skips the rest of the
            // page and the pages after it. FinishJob still runs then, but not when opening failed;
            // CloseJob runs in both cases.
            if (!kit::StartPage(module, settings) || !ProducePage(job, *entry, page, generator, module) ||
                !kit::EndPage(module, job.pageLines)) {
                break;
            }
        }
        kit::FinishJob(module);
    }
    kit::CloseJob(module);
    // Copied after CloseJob, so a failure noted during the last calls is not lost.
    output.failure = module.failure;
    // Every page sends at least its job header.
    if (module.ok() && output.stream.empty()) output.failure = "the job sent nothing";
    return output;
}

// Calls six entry points that take no arguments and expects the bad-argument status from each. It
// goes through all six and returns one line per mismatch, or an empty string. The names must stand
// in the same order as olderNames.
std::string CheckOlderNames(const kit::EntryPoints& entry) {
    static const char* const kNames[6] = {"OutputComplete", "OutputFlush", "OutputFormFeed",
                                          "OutputInit",     "OutputProduce", "OutputProduceTwo"};
    std::string failures;
    for (int i = 0; i < 6; ++i) {
        const int16_t status = entry.olderNames[i]();
        if (status != OUTPUT_STATUS_BAD_ARGUMENT) {
            failures += Text(kNames[i], " returned ", status, ", expected -128\n");
        }
    }
    return failures;
}

namespace {

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
    // Binary mode keeps Windows from turning line feeds into CR LF, which would alter streams and
    // call lists.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

}  // namespace

// Returns the number of failures, 0 for success. The older names count as one failure together,
// and a job counts once even if it both failed and could not be written.
int RunAllJobs(const kit::EntryPoints& entry, const std::string& folder) {
    // The list of jobs is written last: a run that stops early leaves none,
    // and the comparison has nothing stale to go by.
    const std::string listPath = folder + "/jobs.txt";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::remove(listPath, error);

    int failed = 0;
    const std::string older = CheckOlderNames(entry);
    if (!older.empty()) {
        std::printf("FAILED older names:\n%s", older.c_str());
        ++failed;
    }
    std::string list;
    for (const Job& job : Jobs()) {
        const test::JobOutcome output = RunLoaderJob(entry, job);
        const std::string stem = folder + "/" + job.name;
        const bool written = WriteFile(stem + ".stream", output.stream.data(), output.stream.size()) &&
                             WriteFile(stem + ".calls", output.calls.data(), output.calls.size());
        std::printf("%s %s: entry %c, seed 0x%08X, %zu stream bytes%s%s\n",
                    output.failure.empty() && written ? "ok    " : "FAILED", job.name, job.entry,
                    static_cast<unsigned>(job.seed), output.stream.size(), output.failure.empty() ? "" : ": ",
                    output.failure.c_str());
        if (!written) std::printf("FAILED cannot write %s.*\n", stem.c_str());
        if (!output.failure.empty() || !written) ++failed;
        // Failed jobs are listed too, and their files hold what was recorded before the failure.
        list += Text(job.name, "\n");
    }
    if (!WriteFile(listPath, list.data(), list.size())) {
        std::printf("FAILED cannot write %s\n", listPath.c_str());
        ++failed;
    }
    std::fflush(stdout);
    return failed;
}

}  // namespace inkband::loader
