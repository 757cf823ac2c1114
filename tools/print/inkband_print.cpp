// inkband-print: a command-line driver core. It renders the built-in test
// page for a mode entry, reduces each plane to the entry's levels, packs it,
// and drives the module through its exported names as a driver core would:
// one context, the settings check, per page the page setup, a produce and
// complete pair per line, the page end and its completion. The printer
// stream goes to a file; a one-line summary goes to standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inkband/output.h"
#include "jobs/entry_points.h"
#include "jobs/job_driver.h"
#include "jobs/mode_catalog.h"
#include "jobs/settings_builder.h"
#include "print/test_page.h"

namespace {

using inkband::print::PageGeometry;

struct Options {
    char entry = 'K';
    bool rawFields = false;
    inkband::jobs::ModeChoice mode;  // the selecting fields of the settings
    double widthInches = 8.5, heightInches = 11.0;
    int dpi = 360;
    int pages = 1;
    bool formFeed = false;
    std::string output = "inkband.prn";
};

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
    if (!options.rawFields) options.mode = inkband::jobs::ChoiceForEntry(options.entry);
    return true;
}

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

    inkband::jobs::JobScript script;
    script.settings = inkband::jobs::MakeSettings(options.mode, static_cast<int16_t>(page.width),
                                                  options.formFeed ? 1 : 0);
    script.pages = options.pages;

    // The raster format of the job's mode, as the settings select it.
    const inkband::jobs::CatalogEntry* entry = inkband::jobs::EntryForChoice(options.mode);
    std::vector<InputPlane> planes;
    bool hasBlack = false;
    if (entry != nullptr) {
        for (int i = 0; i < entry->inputPlaneCount; ++i) {
            const inkband::jobs::InputPlane& input = entry->inputs[i];
            planes.push_back({input.letter, input.levels, input.bitsPerPixel});
            hasBlack = hasBlack || input.letter == 'K';
        }
    }

    std::FILE* file = std::fopen(options.output.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "inkband-print: cannot write %s\n", options.output.c_str());
        return 1;
    }
    std::vector<unsigned char> stream;  // kept for the check and the counts
    bool writeFailed = false;
    script.send = [&](const ChunkList& list) {
        inkband::jobs::ForEachChunk(list, [&](const unsigned char* data, uint32_t length) {
            if (std::fwrite(data, 1, length, file) != length) writeFailed = true;
            stream.insert(stream.end(), data, data + length);
        });
        return !writeFailed;
    };
    std::vector<std::vector<unsigned char>> lineBytes(planes.size());
    int64_t rasterBytes = 0;
    script.lines = [&](int, const inkband::jobs::LineSink& produce) {
        for (int y = 0; y < page.height; ++y) {
            RasterLine line{};
            line.lineNumber = y;
            bool any = false;
            for (std::size_t i = 0; i < planes.size(); ++i) {
                any |= RenderPlaneLine(planes[i], hasBlack, y, page, lineBytes[i], line.planes[i]);
                rasterBytes += static_cast<int64_t>(lineBytes[i].size());
            }
            if (!any) continue;  // a blank line is left out; the module skips it
            if (!produce(line)) return false;
        }
        return true;
    };
    script.pageLines = [&](int) { return page.height; };

    const inkband::jobs::JobResult result = inkband::jobs::DriveJob(inkband::jobs::LinkedEntryPoints(), script);
    const bool closed = std::fclose(file) == 0;
    if (!result.ok()) {
        if (result.failedCall == inkband::jobs::CallKind::kInitTwo) {
            std::fprintf(stderr, "inkband-print: the settings select no mode (OutputInitTwo: status %d)\n",
                         result.status);
        } else {
            std::fprintf(stderr, "inkband-print: %s\n", result.failure.c_str());
        }
        return 1;
    }
    if (!closed || writeFailed) {
        std::fprintf(stderr, "inkband-print: writing %s failed\n", options.output.c_str());
        return 1;
    }
    const std::vector<std::size_t> pageStarts(result.pageStarts.begin(), result.pageStarts.end());
    const int64_t linesProduced = result.lines;

    const inkband::decoder::StreamDecode decoded =
        inkband::decoder::DecodeStream(stream.data(), stream.size(), pageStarts);
    if (!decoded.ok) {
        std::fprintf(stderr, "inkband-print: the stream breaks the wire format: %s\n", decoded.error.c_str());
        return 1;
    }
    const double seconds = result.moduleSeconds;
    std::printf("%s: entry %c, %dx%d at %d dpi, %d page%s, %lld lines, %lld bands sent, %lld skipped, %zu bytes, "
                "ratio %.1f:1, %.3f s in the module\n",
                options.output.c_str(), entry != nullptr ? entry->letter : '?', page.width, page.height, page.dpi,
                options.pages, options.pages == 1 ? "" : "s", static_cast<long long>(linesProduced),
                static_cast<long long>(decoded.stats.bandsSent), static_cast<long long>(decoded.stats.bandsSkipped),
                stream.size(), stream.empty() ? 0.0 : static_cast<double>(rasterBytes) / static_cast<double>(stream.size()),
                seconds);
    return 0;
}
