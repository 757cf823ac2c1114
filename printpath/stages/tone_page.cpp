/*
 * Turns raster input or the built-in page into pages that produce their tone lines on demand. A
 * supplier hands out one page at a time, and that page reads or renders a line only when asked for
 * it. Pages of a raster source read from the same source object as their supplier, so the lines
 * wanted from one page must be taken before the next page is requested. Suppliers hold the catalog
 * entry by reference, so it must outlive them.
 */
#include "printpath/stages/tone_page.h"

namespace inkband::printpath {

namespace {

class ConvertedPage : public TonePage {
public:
    ConvertedPage(RasterSource& source, const PageFormat& format, const kit::CatalogEntry& entry)
        : source_(source), format_(format), converter_(format, entry) {}
    uint32_t width() const override { return format_.width; }
    uint32_t height() const override { return format_.height; }
    uint32_t dpi() const override { return format_.xdpi; }
    bool PlaneBlank(int plane) const override { return converter_.PlaneBlank(plane); }
    bool NextLine(unsigned char* const* tones) override {
        // The line buffer comes with the first line: a page refused for its
        // width never asks for it.
        if (line_.empty()) line_.resize(format_.bytesPerLine);
        // A failed read returns before the conversion, with `tones` untouched and the source's
        // message copied to this page, where the caller looks for it.
        if (!source_.ReadLine(line_.data())) return Fail(source_.error());
        converter_.Convert(line_.data(), tones);
        return true;
    }

private:
    // Shared with the supplier that made this page; it must live until the last NextLine.
    RasterSource& source_;
    PageFormat format_;
    ColourConverter converter_;
    std::vector<unsigned char> line_;
};

class RasterSupplier : public PageSupplier {
public:
    RasterSupplier(RasterSource& source, const kit::CatalogEntry& entry) : source_(source), entry_(entry) {}
    SourceStatus NextPage(std::unique_ptr<TonePage>& page) override {
        PageFormat format;
        const SourceStatus status = source_.NextPage(format);
        if (status == SourceStatus::kError) return Fail(source_.error());
        // `page` is assigned only for kPage; at the end or on an error it keeps what the caller
        // had in it.
        if (status == SourceStatus::kPage) page = std::make_unique<ConvertedPage>(source_, format, entry_);
        return status;
    }

private:
    RasterSource& source_;
    const kit::CatalogEntry& entry_;
};

class SequenceSupplier : public PageSupplier {
public:
    SequenceSupplier(std::vector<SourceFactory> sources, const kit::CatalogEntry& entry)
        : factories_(std::move(sources)), entry_(entry) {}
    SourceStatus NextPage(std::unique_ptr<TonePage>& page) override {
        // Goes round again when a source ends, so a source without pages is passed over: sources
        // of 2, 0 and 1 pages give three kPage results, then kEnd.
        for (;;) {
            if (!current_) {
                if (next_ >= factories_.size()) return SourceStatus::kEnd;
                std::string error;
                // The index moves on before the result is known, so each factory is called at most
                // once, even if it fails.
                source_ = factories_[next_++](error);
                if (!source_) return Fail(error);
                current_ = RasterPages(*source_, entry_);
            }
            const SourceStatus status = current_->NextPage(page);
            if (status == SourceStatus::kError) return Fail(current_->error());
            if (status == SourceStatus::kPage) return status;
            // The supplier goes before the source it refers to. Pages handed out earlier refer to
            // that source too and can read no more lines from here on.
            current_.reset();
            source_.reset();
        }
    }

private:
    std::vector<SourceFactory> factories_;
    const kit::CatalogEntry& entry_;
    std::size_t next_ = 0;
    // Declared before current_, so that destruction, which runs in reverse order, also releases
    // the supplier first.
    std::unique_ptr<RasterSource> source_;
    std::unique_ptr<PageSupplier> current_;
};

class BuiltInPage : public TonePage {
public:
    BuiltInPage(const kit::CatalogEntry& entry, const PageGeometry& page) : entry_(entry), page_(page) {}
    uint32_t width() const override { return static_cast<uint32_t>(page_.width); }
    uint32_t height() const override { return static_cast<uint32_t>(page_.height); }
    uint32_t dpi() const override { return static_cast<uint32_t>(page_.dpi); }
    bool NextLine(unsigned char* const* tones) override {
        // One line a call, counted from 0; the count is not compared with the height, so the
        // caller stops after height() lines.
        BuiltInTones(entry_, page_, y_++, tones);
        return true;
    }

private:
    const kit::CatalogEntry& entry_;
    PageGeometry page_;
    int y_ = 0;
};

class BuiltInSupplier : public PageSupplier {
public:
    BuiltInSupplier(const kit::CatalogEntry& entry, const PageGeometry& page, int pages)
        : entry_(entry), page_(page), pages_(pages) {}
    SourceStatus NextPage(std::unique_ptr<TonePage>& page) override {
        // A page count of 0 or less gives kEnd at the first call.
        if (given_ >= pages_) return SourceStatus::kEnd;
        ++given_;
        page = std::make_unique<BuiltInPage>(entry_, page_);
        return SourceStatus::kPage;
    }

private:
    const kit::CatalogEntry& entry_;
    PageGeometry page_;
    int pages_;
    int given_ = 0;
};

}  // namespace

std::unique_ptr<PageSupplier> BuiltInPages(const kit::CatalogEntry& entry, const PageGeometry& page, int pages) {
    return std::make_unique<BuiltInSupplier>(entry, page, pages);
}

std::unique_ptr<PageSupplier> RasterPages(RasterSource& source, const kit::CatalogEntry& entry) {
    return std::make_unique<RasterSupplier>(source, entry);
}

std::unique_ptr<PageSupplier> SequencePages(std::vector<SourceFactory> sources, const kit::CatalogEntry& entry) {
    return std::make_unique<SequenceSupplier>(std::move(sources), entry);
}

}  // namespace inkband::printpath
