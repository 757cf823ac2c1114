// Raster pages read with libcups' raster API from a file descriptor: CUPS
// raster v1, v2 and v3 and PWG raster alike.
#pragma once

#include <cups/raster.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "printpath/raster_source.h"

namespace inkband::printpath {

// The format of a page from its header, or false with `error` naming what
// the header holds that the print path does not take (colour space, depth,
// colour order, sizes that disagree).
bool FormatFromHeader(const cups_page_header2_t& header, PageFormat& format, std::string& error);

class CupsRasterSource : public RasterSource {
public:
    // Reads `fd`, which stays open and the caller's unless `ownsFd`;
    // `name` names the input in errors.
    CupsRasterSource(int fd, std::string name, bool ownsFd = false);
    ~CupsRasterSource() override;
    CupsRasterSource(const CupsRasterSource&) = delete;
    CupsRasterSource& operator=(const CupsRasterSource&) = delete;

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

    // Pages begun so far.
    int pages() const { return page_; }

private:
    static ssize_t Read(void* context, unsigned char* buffer, size_t bytes);
    // Why libcups refused the header it read last, from its bytes.
    std::string RefusedHeader() const;

    int fd_;
    bool ownsFd_;
    uint64_t bytesRead_ = 0;     // from fd_ so far
    uint64_t bytesAtPageEnd_ = 0;
    unsigned char sync_[4] = {};
    std::size_t syncBytes_ = 0;
    bool readingHeader_ = false;        // the bytes read go to header_
    std::string header_;                // the raw bytes of the header read last
    std::string name_;
    cups_raster_t* raster_ = nullptr;
    bool opened_ = false;
    int page_ = 0;
    uint32_t line_ = 0;
    PageFormat format_;
};

// The raster file at `path`; null with `error` when it cannot be opened.
std::unique_ptr<RasterSource> OpenRasterFile(const std::string& path, std::string& error);

}  // namespace inkband::printpath
