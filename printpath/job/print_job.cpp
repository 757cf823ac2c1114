#include "printpath/job/print_job.h"

#include <cmath>
#include <cstring>

#include "kit/entry_points.h"

namespace inkband::printpath {

namespace {

bool Fail(PrintJob& job, const std::string& why) {
    if (job.result.error.empty() && !job.result.stopped) job.result.error = why;
    return false;
}

// Every chunk counted and written to the sink, in order.
bool Send(PrintJob& job, const ChunkList& list) {
    for (int i = 0; i < list.count; ++i) {
        const Chunk& chunk = list.chunks[i];
        CountChunk(chunk.data, chunk.length, job.result.stream);
        if (!job.sink->Write(chunk.data, chunk.length)) return Fail(job, job.sink->error());
    }
    return true;
}

// What the module's refusal means for the job, for people.
std::string ModuleFailure(const PrintJob& job) {
    const kit::ModuleJob& module = job.module;
    const std::string text = std::string(kit::CallName(module.failedCall)) + " returned " + std::to_string(module.status);
    if (module.status == OUTPUT_STATUS_NO_MEMORY || module.status == OUTPUT_STATUS_OPEN_FAILED) {
        return "out of memory (" + text + ")";
    }
    if (module.status == OUTPUT_STATUS_OK) return module.failure;
    switch (module.failedCall) {
        case kit::CallKind::kInitTwo:
            return "the module refuses the settings (" + text + "): " + kit::ChoiceText(job.request.choice);
        case kit::CallKind::kInitPart:
            return "the module refuses page " + std::to_string(job.page.number) + " (" + text + "), " +
                   std::to_string(job.page.width) + " pixels wide";
        case kit::CallKind::kProduce:
            return "the module refuses a line of page " + std::to_string(job.page.number) + " (" + text + "); " +
                   kit::DescribeLineLimit(*job.entry);
        default: return "the module refuses the job (" + text + ")";
    }
}

// The module's first failure, latched as the job's unless another came first.
bool ModuleFailed(PrintJob& job) {
    if (job.module.ok()) return true;
    return Fail(job, ModuleFailure(job));
}

// For a page too wide for an entry whose lines hold at most `limit` pixels:
// the resolution at which it would fit, the entries that take it as it is,
// and the papers it would fit on at its resolution.
std::string WhatWouldFit(int64_t limit, uint32_t width, uint32_t dpi) {
    // "A, B and C"; "A or B"; with `last` ", or ": "A, B, or C".
    const auto list = [](const std::vector<std::string>& items, const std::string& last) {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
        return text;
    };
    std::vector<std::string> ways;
    if (dpi != 0) ways.push_back("at " + std::to_string(limit * dpi / width) + " dpi or less");
    std::vector<std::string> entries;
    for (const kit::CatalogEntry& other : kit::ModeCatalog()) {
        if (kit::EntryLineLimit(other).pixels >= static_cast<int32_t>(width)) entries.emplace_back(1, other.letter);
    }
    if (!entries.empty()) ways.push_back(std::string(entries.size() == 1 ? "in entry " : "in entries ") + list(entries, " and "));
    std::vector<std::string> papers;
    for (const PaperSize& size : PaperSizes()) {
        if (dpi != 0 && std::round(size.widthPoints * dpi / 72.0) <= static_cast<double>(limit)) papers.emplace_back(size.name);
    }
    if (!papers.empty()) ways.push_back("on narrower paper (" + list(papers, " or ") + ")");
    return ways.empty() ? "" : "; it fits " + list(ways, ways.size() > 2 ? ", or " : " or ");
}

// A page as the job sees it: the sheet, and where the lines it is given lie
// on it.
struct PageShape {
    uint32_t width = 0;   // of the sheet, pixels
    uint32_t height = 0;  // lines
    uint32_t dpi = 0;
    uint32_t left = 0;    // where the given lines lie on the sheet
    uint32_t top = 0;
    uint32_t lines = 0;   // lines given
    bool cut = false;     // whether the margins are cut, outside `box`
    PrintableBox box;
};

// The page's checks, its stages and the module's page setup.
bool OpenPage(PrintJob& job, const PageShape& shape, const PageFormat* format) {
    const uint32_t width = shape.width;
    const uint32_t height = shape.height;
    const uint32_t dpi = shape.dpi;
    if (!Running(job)) return false;
    if (job.pageOpen) return Fail(job, "page " + std::to_string(job.page.number) + " has not ended");
    // A page the request leaves out is taken, line by line, and dropped.
    if (!PageSelected(job.request.pages, ++job.pagesOffered)) {
        job.pageOpen = true;
        job.skipping = true;
        job.nextLine = 0;
        job.stages = PageStages{};
        job.stages.lines = shape.lines;
        return true;
    }
    const kit::CatalogEntry& entry = *job.entry;
    const int number = job.result.pages + 1;
    job.page = PageInfo{number, entry.letter, width, height, dpi, job.result.stream.bytes};
    const std::string where = "page " + std::to_string(number) + " is " + std::to_string(width) + " pixels wide";
    if (width == 0 || height == 0) return Fail(job, "page " + std::to_string(number) + " has no pixels");
    if (width > static_cast<uint32_t>(job.limit.pixels)) {
        return Fail(job, where + (dpi != 0 ? " at " + std::to_string(dpi) + " dpi" : std::string()) + "; " +
                             kit::DescribeLineLimit(entry) + WhatWouldFit(job.limit.pixels, width, dpi));
    }
    if (job.request.formFeed && number > 1 && width > job.firstWidth) {
        return Fail(job, where + "; a form-feed job holds every page to its first page's width, " +
                             std::to_string(job.firstWidth) + " pixels");
    }
    if (number == 1) job.firstWidth = width;

    const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);
    PageStages& stages = job.stages;
    stages = PageStages{};
    if (format != nullptr) stages.colour = std::make_unique<ColourConverter>(*format, entry, job.request.grey);
    stages.tones.assign(format != nullptr ? planes : 0, std::vector<unsigned char>(width, 0));
    stages.levels.assign(planes, std::vector<unsigned char>(width, 0));
    stages.spans.assign(planes, Span{0, -1});
    std::vector<int> levels;
    // A raster of the printable area only is converted into its place on the
    // sheet; the paper around it stays blank.
    for (std::vector<unsigned char>& tones : stages.tones) stages.tonePointers.push_back(tones.data() + shape.left);
    stages.top = shape.top;
    stages.left = shape.left;
    stages.lines = shape.lines;
    stages.cut = shape.cut;
    stages.box = shape.box;
    for (std::size_t i = 0; i < planes; ++i) {
        stages.levelPointers.push_back(stages.levels[i].data());
        levels.push_back(entry.inputs[i].levels);
        stages.packers.emplace_back(entry.inputs[i].bitsPerPixel, width);
        stages.blank.push_back(stages.colour != nullptr && stages.colour->PlaneBlank(static_cast<int>(i)));
        stages.reduced.push_back(format == nullptr || stages.blank.back() ? nullptr : stages.tones[i].data());
    }
    stages.halftoner = std::make_unique<LineHalftoner>(job.request.halftone, levels, width);
    job.pageOpen = true;
    job.nextLine = 0;
    if (job.events.pageStarted) job.events.pageStarted(job.page);

    kit::SetField(job.settings, OUTPUT_SETTINGS_LINE_WIDTH, static_cast<int16_t>(width));
    return kit::StartPage(job.module, job.settings) || ModuleFailed(job);
}

// The page's next line, in tones: levels, packing and the module. With
// `inked`, the tones are 0 outside it.
bool PrintTones(PrintJob& job, const unsigned char* const* tones, const Span* inked) {
    PageStages& stages = job.stages;
    const uint32_t y = stages.top + job.nextLine++;
    if (inked != nullptr) {
        stages.halftoner->ReduceWithin(tones, stages.levelPointers.data(), stages.spans.data(), y, *inked);
    } else {
        stages.halftoner->Reduce(tones, stages.levelPointers.data(), stages.spans.data(), y);
    }
    RasterLine line{};
    line.lineNumber = static_cast<int32_t>(y);
    bool any = false;
    for (int i = 0; i < job.entry->inputPlaneCount; ++i) {
        const auto plane = static_cast<std::size_t>(i);
        PlanePacker& packer = stages.packers[plane];
        job.result.rasterBytes += static_cast<int64_t>(packer.bytes().size() - 1);
        if (stages.blank[plane]) continue;
        packer.Pack(stages.levels[plane].data(), stages.spans[plane], line.planes[i]);
        any = any || line.planes[i].data != nullptr;
    }
    // A line blank in every plane is left out: the module records it as
    // blank, or skips its band.
    if (any) {
        if (job.events.lineSent) job.events.lineSent(job.page, line);
        if (!kit::ProduceLine(job.module, line)) return ModuleFailed(job);
    }
    if (job.events.lineDone) job.events.lineDone(job.page, y + 1, job.result.stream);
    return true;
}

// The tones of the last line outside `span` (the pixels this line
// converted) back to 0.
void ClearOutside(PageStages& stages, Span span) {
    const Span dirty = stages.inked;
    if (dirty.first > dirty.last) return;
    for (std::size_t plane = 0; plane < stages.tones.size(); ++plane) {
        if (stages.reduced[plane] == nullptr) continue;
        unsigned char* tones = stages.tones[plane].data();
        if (span.first > span.last) {
            std::memset(tones + dirty.first, 0, static_cast<std::size_t>(dirty.last - dirty.first + 1));
            continue;
        }
        if (dirty.first < span.first) {
            std::memset(tones + dirty.first, 0, static_cast<std::size_t>(std::min(span.first, dirty.last + 1) - dirty.first));
        }
        if (dirty.last > span.last) {
            const int32_t from = std::max(span.last + 1, dirty.first);
            std::memset(tones + from, 0, static_cast<std::size_t>(dirty.last - from + 1));
        }
    }
}

// Whether any of `count` tones holds ink; clears them.
bool Clear(unsigned char* tones, std::size_t count) {
    const bool ink = NonZeroSpan(tones, static_cast<uint32_t>(count)).first < static_cast<int32_t>(count);
    if (ink) std::memset(tones, 0, count);
    return ink;
}

// The line's tones in the unprintable margins cut; the page notes whether
// any held ink. Tones are 0 outside the pixels inked, so only those are
// looked at, and what is left of them lies inside the margins.
void CutMargins(PrintJob& job) {
    PageStages& stages = job.stages;
    const uint32_t y = stages.top + job.nextLine;
    const PrintableBox& box = stages.box;
    const bool outside = y < box.top || y >= box.bottom;
    const Span inked = stages.inked;
    if (inked.first > inked.last) return;
    // The inked pixels left of, and right of, what is kept.
    const int32_t keptFirst = outside ? inked.last + 1 : std::max(inked.first, static_cast<int32_t>(box.left));
    const int32_t keptLast = outside ? inked.last : std::min(inked.last, static_cast<int32_t>(box.right) - 1);
    bool ink = false;
    for (std::size_t plane = 0; plane < stages.tones.size(); ++plane) {
        if (stages.reduced[plane] == nullptr) continue;
        unsigned char* tones = stages.tones[plane].data();
        if (keptFirst > inked.first) {
            ink = Clear(tones + inked.first, static_cast<std::size_t>(std::min(keptFirst, inked.last + 1) - inked.first)) || ink;
        }
        if (keptLast < inked.last) {
            const int32_t from = std::max(keptLast + 1, inked.first);
            ink = Clear(tones + from, static_cast<std::size_t>(inked.last - from + 1)) || ink;
        }
    }
    stages.inked = keptFirst <= keptLast ? Span{keptFirst, keptLast} : Span{0, -1};
    job.page.marksCut = job.page.marksCut || ink;
}

bool LineExpected(PrintJob& job) {
    if (!Running(job)) return false;
    if (!job.pageOpen) return Fail(job, "a line outside a page");
    if (job.nextLine >= job.stages.lines) {
        return Fail(job, "page " + std::to_string(job.page.number) + " has only " + std::to_string(job.stages.lines) +
                             " lines");
    }
    return true;
}

}  // namespace

const kit::CatalogEntry* EntryOrError(const kit::ModeChoice& choice, std::string& error) {
    const kit::CatalogEntry* entry = kit::EntryForChoice(choice);
    if (entry == nullptr) error = "the settings select no mode entry (" + kit::ChoiceText(choice) + ")";
    return entry;
}

std::string MarksCutText(const std::vector<int>& pages, const std::string& fit) {
    std::string list;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ") + std::to_string(pages[i]);
    }
    return std::string(pages.size() == 1 ? "page " : "pages ") + list + (pages.size() == 1 ? " has" : " have") +
           " marks in the margins the printer cannot reach (" + std::to_string(static_cast<int>(kMarginPoints / 72 * 8)) +
           "/8 inch from the edges): they are cut; " + fit + " keeps the whole page inside";
}

bool Running(PrintJob& job) {
    if (job.stop != nullptr && *job.stop != 0) job.result.stopped = true;
    return job.result.error.empty() && !job.result.stopped;
}

void FailJob(PrintJob& job, const std::string& why) { Fail(job, why); }

bool StartJob(PrintJob& job, const PrintRequest& request, const kit::CatalogEntry& entry, StreamSink& sink) {
    job.request = request;
    job.entry = &entry;
    job.limit = kit::EntryLineLimit(entry);
    job.sink = &sink;
    job.result.index.formFeed = request.formFeed;
    job.settings = kit::MakeSettings(request.choice, 0, request.formFeed ? 1 : 0);
    job.module.timed = true;
    job.module.send = [&job](const ChunkList& list) { return Send(job, list); };
    static const kit::EntryPoints linked = kit::LinkedEntryPoints();
    return kit::OpenJob(job.module, linked, job.settings) || ModuleFailed(job);
}

bool StartPage(PrintJob& job, const PageFormat& format) {
    // A raster that does not fit the sheet it names is taken as the sheet.
    const bool placed = format.left + format.width <= SheetWidth(format) && format.top + format.height <= SheetHeight(format);
    PageShape shape = placed ? PageShape{SheetWidth(format), SheetHeight(format), format.xdpi, format.left, format.top,
                                         format.height, false, {}}
                             : PageShape{format.width, format.height, format.xdpi, 0, 0, format.height, false, {}};
    // The margins are known where the sheet's size is: from its resolution.
    if (!job.request.borderless && format.xdpi != 0 && format.ydpi != 0) {
        const double widthPoints = shape.width * 72.0 / format.xdpi;
        const double heightPoints = shape.height * 72.0 / format.ydpi;
        shape.cut = true;
        shape.box = PrintableBoxOf(shape.width, shape.height, format.xdpi, format.ydpi,
                                   SheetMargins(widthPoints, heightPoints, false));
    }
    return OpenPage(job, shape, &format);
}

bool StartTonePage(PrintJob& job, uint32_t width, uint32_t height, uint32_t dpi) {
    return OpenPage(job, PageShape{width, height, dpi, 0, 0, height, false, {}}, nullptr);
}

bool WriteLine(PrintJob& job, const unsigned char* line) {
    if (!LineExpected(job)) return false;
    if (job.skipping) {
        ++job.nextLine;
        return true;
    }
    if (job.stages.colour == nullptr) return Fail(job, "a raster line on a page of tones");
    PageStages& stages = job.stages;
    // Only the pixels that are not paper are converted, and of the last
    // line's, those outside them go back to 0: white runs cost next to
    // nothing in every stage.
    Span span = stages.colour->ConvertInk(line, stages.tonePointers.data());
    if (span.first <= span.last) {
        const auto left = static_cast<int32_t>(stages.left);
        span = Span{span.first + left, span.last + left};
    }
    ClearOutside(stages, span);
    stages.inked = span;
    if (stages.cut) CutMargins(job);
    return PrintTones(job, stages.reduced.data(), &stages.inked);
}

bool WriteTones(PrintJob& job, const unsigned char* const* tones) {
    if (!LineExpected(job)) return false;
    if (job.skipping) {
        ++job.nextLine;
        return true;
    }
    if (job.stages.colour != nullptr) return Fail(job, "tones on a page of raster lines");
    return PrintTones(job, tones, nullptr);
}

bool EndPage(PrintJob& job) {
    if (!Running(job)) return false;
    if (!job.pageOpen) return Fail(job, "no page has started");
    if (job.nextLine != job.stages.lines) {
        return Fail(job, "page " + std::to_string(job.page.number) + " ended after " + std::to_string(job.nextLine) +
                             " of its " + std::to_string(job.stages.lines) + " lines");
    }
    if (job.skipping) {
        job.pageOpen = false;
        job.skipping = false;
        return true;
    }
    // A form feed sends the page's last band only when it lies wholly within
    // the page length, so the length is given in whole bands: the lines of a
    // last, partial band are printed, not dropped.
    const int64_t band = job.entry->linesPerBand;
    const auto pageLines = static_cast<int32_t>((static_cast<int64_t>(job.page.height) + band - 1) / band * band);
    if (!kit::EndPage(job.module, pageLines)) return ModuleFailed(job);
    job.pageOpen = false;
    job.stages = PageStages{};
    ++job.result.pages;
    if (job.page.marksCut) job.result.cutPages.push_back(job.page.number);
    job.result.index.pages.push_back({job.page.offset, job.entry->letter, static_cast<int32_t>(job.page.width),
                                      static_cast<int32_t>(job.page.height)});
    if (job.events.pageDone) job.events.pageDone(job.page);
    return true;
}

const PrintResult& EndJob(PrintJob& job) {
    if (job.entry != nullptr && Running(job)) {
        if (job.pageOpen) {
            Fail(job, "page " + std::to_string(job.page.number) + " has not ended");
        } else if (job.result.pages == 0 && job.pagesOffered > 0) {
            Fail(job, "the pages " + job.request.pages.text + " select none of the job's " +
                          std::to_string(job.pagesOffered) + " page" + (job.pagesOffered == 1 ? "" : "s"));
        } else if (job.result.pages == 0) {
            Fail(job, "the job has no page");
        } else if (!kit::FinishJob(job.module)) {
            ModuleFailed(job);
        }
    }
    kit::CloseJob(job.module);
    job.stages = PageStages{};
    PrintResult& result = job.result;
    result.moduleSeconds = job.module.moduleSeconds;
    result.lines = job.module.lines;
    result.ok = job.entry != nullptr && job.module.ok() && result.error.empty() && !result.stopped;
    if (result.ok) result.index.length = result.stream.bytes;
    return result;
}

}  // namespace inkband::printpath
