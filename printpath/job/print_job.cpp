#include "printpath/job/print_job.h"

#include <memory>
#include <vector>

#include "kit/entry_points.h"
#include "kit/module_job.h"
#include "kit/line_limits.h"
#include "printpath/stages/packing.h"

namespace inkband::printpath {

namespace {

// One page's stages, one line of each.
struct PageStages {
    std::unique_ptr<TonePage> page;
    std::vector<std::vector<unsigned char>> tones;
    std::vector<unsigned char*> tonePointers;
    std::vector<std::vector<unsigned char>> levels;
    std::vector<unsigned char*> levelPointers;
    std::vector<const unsigned char*> reduced;  // the tones to reduce: null for a blank plane
    std::vector<Span> spans;
    std::unique_ptr<LineHalftoner> halftoner;
    std::vector<PlanePacker> packers;
    std::vector<bool> blank;
};

class Job {
public:
    Job(PageSupplier& pages, const PrintOptions& options, StreamSink& sink, const PrintEvents& events,
        const kit::CatalogEntry& entry)
        : pages_(pages), options_(options), sink_(sink), events_(events), entry_(entry),
          limit_(kit::EntryLineLimit(entry)) {}

    PrintResult Run() {
        kit::JobScript script;
        script.settings = kit::MakeSettings(options_.choice, 0, options_.formFeed ? 1 : 0);
        script.beginPage = [this](int page, JobSettings& settings) { return BeginPage(page, settings); };
        script.lines = [this](int, const kit::LineSink& produce) { return Lines(produce); };
        // A form feed sends the page's last band only when it lies wholly
        // within the page length, so the length is given in whole bands: the
        // lines of a last, partial band are printed, not dropped.
        script.pageLines = [this](int) {
            const int64_t band = entry_.linesPerBand;
            return static_cast<int32_t>((static_cast<int64_t>(stages_.page->height()) + band - 1) / band * band);
        };
        script.send = [this](const ChunkList& list) { return Send(list); };
        script.pageDone = [this](int) { PageDone(); };
        result_.index.formFeed = options_.formFeed;

        const kit::JobResult driven = kit::DriveJob(kit::LinkedEntryPoints(), script);
        result_.moduleSeconds = driven.moduleSeconds;
        result_.lines = driven.lines;
        result_.ok = driven.ok();
        if (result_.ok) result_.index.length = result_.stream.bytes;
        if (!result_.ok && result_.error.empty() && !result_.stopped) result_.error = ModuleFailure(driven);
        stages_ = PageStages{};
        return std::move(result_);
    }

private:
    bool Stopped() {
        if (options_.stop != nullptr && *options_.stop != 0) result_.stopped = true;
        return result_.stopped;
    }

    kit::PageStart BeginPage(int page, JobSettings& settings) {
        stages_.page.reset();
        if (Stopped()) return kit::PageStart::kStop;
        std::unique_ptr<TonePage> next;
        const SourceStatus status = pages_.NextPage(next);
        if (status == SourceStatus::kError) {
            result_.error = pages_.error();
            return kit::PageStart::kStop;
        }
        if (status == SourceStatus::kEnd) {
            if (page > 0) return kit::PageStart::kNoMorePages;
            result_.error = "the job has no page";
            return kit::PageStart::kStop;
        }
        info_ = PageInfo{page + 1, entry_.letter, next->width(), next->height(), next->dpi(), result_.stream.bytes};
        const std::string where = "page " + std::to_string(page + 1) + " is " + std::to_string(info_.width) +
                                  " pixels wide";
        if (info_.width == 0 || info_.height == 0) {
            result_.error = "page " + std::to_string(page + 1) + " has no pixels";
            return kit::PageStart::kStop;
        }
        if (info_.width > static_cast<uint32_t>(limit_.pixels)) {
            result_.error = where + (info_.dpi != 0 ? " at " + std::to_string(info_.dpi) + " dpi" : std::string()) +
                            "; " + kit::DescribeLineLimit(entry_);
            return kit::PageStart::kStop;
        }
        if (options_.formFeed && page > 0 && info_.width > firstWidth_) {
            result_.error = where + "; a form-feed job holds every page to its first page's width, " +
                            std::to_string(firstWidth_) + " pixels";
            return kit::PageStart::kStop;
        }
        if (page == 0) firstWidth_ = info_.width;
        kit::SetField(settings, OUTPUT_SETTINGS_LINE_WIDTH, static_cast<int16_t>(info_.width));
        SetUpStages(std::move(next));
        if (options_.dump != nullptr) options_.dump->Page(entry_.letter, info_.width, info_.height);
        if (events_.pageStarted) events_.pageStarted(info_);
        return kit::PageStart::kPage;
    }

    void SetUpStages(std::unique_ptr<TonePage> page) {
        const uint32_t width = page->width();
        const auto planes = static_cast<std::size_t>(entry_.inputPlaneCount);
        stages_ = PageStages{};
        stages_.tones.assign(planes, std::vector<unsigned char>(width, 0));
        stages_.levels.assign(planes, std::vector<unsigned char>(width, 0));
        stages_.spans.assign(planes, Span{0, -1});
        std::vector<int> levels;
        for (std::size_t i = 0; i < planes; ++i) {
            stages_.tonePointers.push_back(stages_.tones[i].data());
            stages_.levelPointers.push_back(stages_.levels[i].data());
            levels.push_back(entry_.inputs[i].levels);
            stages_.packers.emplace_back(entry_.inputs[i].bitsPerPixel, width);
            stages_.blank.push_back(page->PlaneBlank(static_cast<int>(i)));
            stages_.reduced.push_back(stages_.blank.back() ? nullptr : stages_.tones[i].data());
        }
        stages_.halftoner = std::make_unique<LineHalftoner>(options_.halftone, levels, width);
        stages_.page = std::move(page);
    }

    bool Lines(const kit::LineSink& produce) {
        TonePage& page = *stages_.page;
        const uint32_t height = page.height();
        const int planes = entry_.inputPlaneCount;
        for (uint32_t y = 0; y < height; ++y) {
            if (Stopped()) return false;
            if (!page.NextLine(stages_.tonePointers.data())) {
                result_.error = page.error();
                return false;
            }
            stages_.halftoner->Reduce(stages_.reduced.data(), stages_.levelPointers.data(), stages_.spans.data(), y);
            RasterLine line{};
            line.lineNumber = static_cast<int32_t>(y);
            bool any = false;
            for (int i = 0; i < planes; ++i) {
                const auto plane = static_cast<std::size_t>(i);
                PlanePacker& packer = stages_.packers[plane];
                result_.rasterBytes += static_cast<int64_t>(packer.bytes().size() - 1);
                if (stages_.blank[plane]) continue;
                packer.Pack(stages_.levels[plane].data(), stages_.spans[plane], line.planes[i]);
                any = any || line.planes[i].data != nullptr;
            }
            // A line blank in every plane is left out: the module records it
            // as blank, or skips its band.
            if (any) {
                if (options_.dump != nullptr) options_.dump->Line(line, entry_);
                if (!produce(line)) return false;
            }
            if (events_.lineDone) events_.lineDone(info_, y + 1, result_.stream);
        }
        return true;
    }

    bool Send(const ChunkList& list) {
        for (int i = 0; i < list.count; ++i) {
            const Chunk& chunk = list.chunks[i];
            CountChunk(chunk.data, chunk.length, result_.stream);
            if (!sink_.Write(chunk.data, chunk.length)) {
                result_.error = sink_.error();
                return false;
            }
        }
        return true;
    }

    void PageDone() {
        ++result_.pages;
        result_.index.pages.push_back(
            {info_.offset, entry_.letter, static_cast<int32_t>(info_.width), static_cast<int32_t>(info_.height)});
        if (events_.pageDone) events_.pageDone(info_);
    }

    std::string ModuleFailure(const kit::JobResult& driven) const {
        std::string text = std::string(kit::CallName(driven.failedCall)) + " returned " + std::to_string(driven.status);
        if (driven.status == OUTPUT_STATUS_NO_MEMORY || driven.status == OUTPUT_STATUS_OPEN_FAILED) {
            return "out of memory (" + text + ")";
        }
        if (driven.status == OUTPUT_STATUS_OK) return driven.failure;
        switch (driven.failedCall) {
            case kit::CallKind::kInitTwo: return "the module refuses the settings (" + text + "): " + kit::ChoiceText(options_.choice);
            case kit::CallKind::kInitPart:
                return "the module refuses page " + std::to_string(info_.number) + " (" + text + "), " +
                       std::to_string(info_.width) + " pixels wide";
            case kit::CallKind::kProduce:
                return "the module refuses a line of page " + std::to_string(info_.number) + " (" + text + "); " +
                       kit::DescribeLineLimit(entry_);
            default: return "the module refuses the job (" + text + ")";
        }
    }

    PageSupplier& pages_;
    const PrintOptions& options_;
    StreamSink& sink_;
    const PrintEvents& events_;
    const kit::CatalogEntry& entry_;
    kit::LineLimit limit_;
    PrintResult result_;
    PageStages stages_;
    PageInfo info_;
    uint32_t firstWidth_ = 0;
};

}  // namespace

const kit::CatalogEntry* EntryOrError(const kit::ModeChoice& choice, std::string& error) {
    const kit::CatalogEntry* entry = kit::EntryForChoice(choice);
    if (entry == nullptr) error = "the settings select no mode entry (" + kit::ChoiceText(choice) + ")";
    return entry;
}

PrintResult PrintPages(PageSupplier& pages, const PrintOptions& options, StreamSink& sink, const PrintEvents& events) {
    std::string error;
    const kit::CatalogEntry* entry = EntryOrError(options.choice, error);
    if (entry == nullptr) {
        PrintResult result;
        result.error = error;
        return result;
    }
    return Job(pages, options, sink, events, *entry).Run();
}

}  // namespace inkband::printpath
