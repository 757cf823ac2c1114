// inkband-print: a command-line driver core. It renders the built-in test
// page for a mode entry, reduces each plane to the entry's levels, packs it,
// and drives the module through its exported names as a driver core would:
// one context, the settings check, per page the page setup, a produce and
// complete pair per line, the page end and its completion. The printer
// stream goes to a file; a one-line summary goes to standard output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inkband/output.h"
#include "print/test_page.h"
#include "setup/mode_table.h"
#include "support/settings_builder.h"

namespace {

using inkband::print::PageGeometry;

struct Options {
    char entry = 'K';
    bool rawFields = false;
    inkband::test::ModeChoice mode;  // the selecting fields of the settings
    double widthInches = 8.5, heightInches = 11.0;
    int dpi = 360;
    int pages = 1;
    bool formFeed = false;
    std::string output = "inkband.prn";
};

const char* const kLetters[7] = {"", "CMYK", "K", "CMYk", "CMYKk", "CMYkH", "CMYkH"};

void Usage() {
    std::fprintf(stderr,
                 "usage: inkband-print [options]\n"
                 "  --entry A..N         mode entry to print (default K)\n"
                 "  --group N --option-a N --grade N --option-b N --option-c N --option-d N\n"
                 "                       raw settings fields instead of --entry\n"
                 "  --page WxH           page size in inches (default 8.5x11)\n"
                 "  --dpi N              resolution (default 360)\n"
                 "  --pages N            pages in the job (default 1)\n"
                 "  --form-feed          a form-feed job\n"
                 "  --output FILE        printer stream (default inkband.prn)\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto number = [&](int16_t& field) {
            const char* text = value();
            if (text == nullptr) return false;
            field = static_cast<int16_t>(std::atoi(text));
            options.rawFields = true;
            return true;
        };
        if (arg == "--entry") {
            const char* text = value();
            if (text == nullptr || std::strlen(text) != 1 || text[0] < 'A' || text[0] > 'N') return false;
            options.entry = text[0];
        } else if (arg == "--group") {
            if (!number(options.mode.groupCode)) return false;
        } else if (arg == "--option-a") {
            if (!number(options.mode.optionA)) return false;
        } else if (arg == "--grade") {
            if (!number(options.mode.gradeCode)) return false;
        } else if (arg == "--option-b") {
            if (!number(options.mode.optionB)) return false;
        } else if (arg == "--option-c") {
            if (!number(options.mode.optionC)) return false;
        } else if (arg == "--option-d") {
            if (!number(options.mode.optionD)) return false;
        } else if (arg == "--page") {
            const char* text = value();
            if (text == nullptr || std::sscanf(text, "%lfx%lf", &options.widthInches, &options.heightInches) != 2) {
                return false;
            }
        } else if (arg == "--dpi") {
            const char* text = value();
            if (text == nullptr || (options.dpi = std::atoi(text)) < 36) return false;
        } else if (arg == "--pages") {
            const char* text = value();
            if (text == nullptr || (options.pages = std::atoi(text)) < 1) return false;
        } else if (arg == "--form-feed") {
            options.formFeed = true;
        } else if (arg == "--output") {
            const char* text = value();
            if (text == nullptr) return false;
            options.output = text;
        } else {
            return false;
        }
    }
    if (!options.rawFields) options.mode = inkband::test::ChoiceForEntry(options.entry);
    return true;
}

struct Output {
    std::FILE* file = nullptr;
    std::vector<unsigned char> stream;  // kept for the check and the counts
    bool failed = false;

    void Send(const ChunkList* list) {
        for (int16_t i = 0; i < list->count; ++i) {
            const Chunk& chunk = list->chunks[i];
            if (std::fwrite(chunk.data, 1, chunk.length, file) != chunk.length) failed = true;
            stream.insert(stream.end(), chunk.data, chunk.data + chunk.length);
        }
    }
};

// One input plane of the page: its letter and raster format.
struct InputPlane {
    char letter;
    int levels;
    int bits;
};

// Renders line y of plane `plane` into `bytes` (packed, first pixel in the
// top bits) and fills the plane line; false when the line is blank.
bool RenderPlaneLine(const InputPlane& plane, bool hasBlack, int y, const PageGeometry& page,
                     std::vector<unsigned char>& bytes, PlaneLine& out) {
    const int perByte = 8 / plane.bits;
    bytes.assign(static_cast<std::size_t>((page.width + perByte - 1) / perByte), 0);
    int first = -1;
    int last = -1;
    for (int x = 0; x < page.width; ++x) {
        const double ink = inkband::print::Ink(plane.letter, hasBlack, x, y, page);
        if (ink <= 0.0) continue;
        int level = static_cast<int>(ink * (plane.levels - 1) + inkband::print::DitherThreshold(x, y));
        if (level > plane.levels - 1) level = plane.levels - 1;
        if (level == 0) continue;
        const int shift = 8 - plane.bits * (x % perByte + 1);
        bytes[static_cast<std::size_t>(x / perByte)] |= static_cast<unsigned char>(level << shift);
        if (first < 0) first = x;
        last = x;
    }
    out = PlaneLine{};
    if (first < 0) return false;
    out.data = bytes.data();
    out.pixelCount = static_cast<int16_t>(page.width);
    out.leadingBlank = static_cast<int16_t>(first);
    out.trailingBlank = static_cast<int16_t>(page.width - 1 - last);
    return true;
}

int Fail(const char* call, int16_t status, OutputContext** handle) {
    std::fprintf(stderr, "inkband-print: %s failed with status %d\n", call, status);
    OutputClose(handle);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    PageGeometry page{static_cast<int>(options.widthInches * options.dpi),
                      static_cast<int>(options.heightInches * options.dpi), options.dpi};
    if (page.width < 1 || page.width > 32767 || page.height < 1) {
        std::fprintf(stderr, "inkband-print: a line holds 1 to 32767 pixels; this page has %d\n", page.width);
        return 2;
    }

    const JobSettings settings = inkband::test::MakeSettings(options.mode, static_cast<int16_t>(page.width),
                                                            options.formFeed ? 1 : 0);

    // The raster format of the job's mode.
    const inkband::ModeEntry* mode = inkband::NonEmptyMode(inkband::ComputeModeIndex(settings));
    std::vector<InputPlane> planes;
    if (mode != nullptr) {
        const char* letters = kLetters[mode->planeLayout];
        for (std::size_t i = 0; letters[i] != '\0'; ++i) {
            planes.push_back({letters[i], mode->planeFormats[i].levels, mode->planeFormats[i].bitsPerPixel & 0x1F});
        }
    }
    const bool hasBlack = mode != nullptr && std::strchr(kLetters[mode->planeLayout], 'K') != nullptr;

    Output out;
    out.file = std::fopen(options.output.c_str(), "wb");
    if (out.file == nullptr) {
        std::fprintf(stderr, "inkband-print: cannot write %s\n", options.output.c_str());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration moduleTime{};
    auto timed = [&](auto call) {
        const Clock::time_point start = Clock::now();
        const int16_t status = call();
        moduleTime += Clock::now() - start;
        return status;
    };

    OutputContext* handle = nullptr;
    int16_t status = timed([&] { return OutputOpen(&handle); });
    if (status != OUTPUT_STATUS_OPENED) return Fail("OutputOpen", status, &handle);
    status = timed([&] { return OutputInitTwo(&handle, &settings, OUTPUT_SETTINGS_SIZE); });
    if (status != 0) return Fail("OutputInitTwo (the settings select no mode)", status, &handle);

    std::vector<std::vector<unsigned char>> lineBytes(planes.size());
    std::vector<std::size_t> pageStarts;
    int64_t linesProduced = 0;
    int64_t rasterBytes = 0;
    for (int p = 0; p < options.pages; ++p) {
        pageStarts.push_back(out.stream.size());
        status = timed([&] { return OutputInitPart(&handle, &settings); });
        if (status != 0) return Fail("OutputInitPart", status, &handle);
        for (int y = 0; y < page.height; ++y) {
            RasterLine line{};
            line.lineNumber = y;
            bool any = false;
            for (std::size_t i = 0; i < planes.size(); ++i) {
                any |= RenderPlaneLine(planes[i], hasBlack, y, page, lineBytes[i], line.planes[i]);
                rasterBytes += static_cast<int64_t>(lineBytes[i].size());
            }
            if (!any) continue;  // a blank line is left out; the module skips it
            ChunkList* list = nullptr;
            status = timed([&] { return OutputProduceThree(&handle, &line, &list); });
            if (status != 0) return Fail("OutputProduceThree", status, &handle);
            out.Send(list);
            status = timed([&] { return OutputCompleteThree(&handle); });
            if (status != 0) return Fail("OutputCompleteThree", status, &handle);
            ++linesProduced;
        }
        ChunkList* list = nullptr;
        status = timed([&] {
            return options.formFeed ? OutputFormFeedThree(&handle, &list, page.height) : OutputFlushThree(&handle, &list);
        });
        if (status != 0) return Fail(options.formFeed ? "OutputFormFeedThree" : "OutputFlushThree", status, &handle);
        out.Send(list);
        status = timed([&] { return OutputCompleteThree(&handle); });
        if (status != 0) return Fail("OutputCompleteThree", status, &handle);
    }
    if (options.formFeed) {
        ChunkList* list = nullptr;
        status = timed([&] { return OutputFlushThree(&handle, &list); });
        if (status != 0) return Fail("OutputFlushThree", status, &handle);
        out.Send(list);
        status = timed([&] { return OutputCompleteThree(&handle); });
        if (status != 0) return Fail("OutputCompleteThree", status, &handle);
    }
    OutputClose(&handle);
    if (std::fclose(out.file) != 0 || out.failed) {
        std::fprintf(stderr, "inkband-print: writing %s failed\n", options.output.c_str());
        return 1;
    }

    const inkband::decoder::StreamDecode decoded =
        inkband::decoder::DecodeStream(out.stream.data(), out.stream.size(), pageStarts);
    if (!decoded.ok) {
        std::fprintf(stderr, "inkband-print: the stream breaks the wire format: %s\n", decoded.error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(moduleTime).count();
    std::printf("%s: entry %c, %dx%d at %d dpi, %d page%s, %lld lines, %lld bands sent, %lld skipped, %zu bytes, "
                "ratio %.1f:1, %.3f s in the module\n",
                options.output.c_str(), options.rawFields ? '?' : options.entry, page.width, page.height, page.dpi,
                options.pages, options.pages == 1 ? "" : "s", static_cast<long long>(linesProduced),
                static_cast<long long>(decoded.stats.bandsSent), static_cast<long long>(decoded.stats.bandsSkipped),
                out.stream.size(), out.stream.empty() ? 0.0 : static_cast<double>(rasterBytes) / static_cast<double>(out.stream.size()),
                seconds);
    return 0;
}
