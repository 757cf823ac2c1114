// Pages as tone lines for a mode entry's input planes (0 no ink to 255 full
// ink, a byte a pixel): what the levels stage takes. A raster source becomes
// tone pages through the colour conversion; the built-in page renders its
// tones directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/mode_catalog.h"
#include "printpath/stages/colour.h"
#include "printpath/sources/builtin_page.h"
#include "printpath/system/error_holder.h"
#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

class TonePage : public ErrorHolder {
public:
    virtual ~TonePage() = default;
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    virtual uint32_t dpi() const = 0;  // across; 0 when not known
    // Whether input plane `plane` stays blank on the whole page (its tone
    // lines are then not written).
    virtual bool PlaneBlank(int /*plane*/) const { return false; }
    // The next line's tones, width() bytes for each plane that is not blank.
    // False on a failure (error() says what).
    virtual bool NextLine(unsigned char* const* tones) = 0;

protected:
    bool Fail(const std::string& what) {
        SetError(what);
        return false;
    }
};

// The pages of a job, one after the other.
class PageSupplier : public ErrorHolder {
public:
    virtual ~PageSupplier() = default;
    // The next page (kPage), no further page (kEnd), or a failure (kError,
    // error() says what).
    virtual SourceStatus NextPage(std::unique_ptr<TonePage>& page) = 0;

protected:
    SourceStatus Fail(const std::string& what) {
        SetError(what);
        return SourceStatus::kError;
    }
};

// The pages of a raster source, converted for `entry`'s planes. The source
// stays the caller's.
std::unique_ptr<PageSupplier> RasterPages(RasterSource& source, const kit::CatalogEntry& entry);

// The pages of several sources in turn, each made when its turn comes (so a
// file is opened, or Ghostscript started, only then); a failure to make one
// ends the job with its error.
using SourceFactory = std::function<std::unique_ptr<RasterSource>(std::string& error)>;
std::unique_ptr<PageSupplier> SequencePages(std::vector<SourceFactory> sources, const kit::CatalogEntry& entry);

// `pages` built-in pages of `page`'s size for `entry`'s planes.
std::unique_ptr<PageSupplier> BuiltInPages(const kit::CatalogEntry& entry, const PageGeometry& page, int pages);

}  // namespace inkband::printpath
