// A source of raster pages: it yields each page's format and then the page's
// lines, one at a time, in constant memory. One implementation per input
// kind (CUPS/PWG raster, PNG, Ghostscript on a pipe).
#pragma once

#include <string>

#include "printpath/sources/error_holder.h"
#include "printpath/sources/raster_format.h"

namespace inkband::printpath {

enum class SourceStatus { kPage, kEnd, kError };

class RasterSource : public ErrorHolder {
public:
    virtual ~RasterSource() = default;

    // The next page's format (kPage), no further page (kEnd), or a failure
    // (kError, with error() saying what). The lines of the previous page
    // must all have been read.
    virtual SourceStatus NextPage(PageFormat& format) = 0;

    // Reads the current page's next line: format.bytesPerLine bytes into
    // `line`. False on a failure (error() says what).
    virtual bool ReadLine(unsigned char* line) = 0;

protected:
    SourceStatus Fail(const std::string& what) {
        SetError(what);
        return SourceStatus::kError;
    }
    bool FailLine(const std::string& what) {
        SetError(what);
        return false;
    }
};

}  // namespace inkband::printpath
