// Raster pages read with libcups' raster API from a file descriptor or from
// bytes in memory: CUPS raster v1, v2 and v3 and PWG raster alike.
//
// A compressed raster (v2, PWG, Apple) is handed to libcups as it asks for
// it, but when libcups would fill its read-ahead buffer it gets one byte:
// libcups never holds bytes read ahead. So each page header comes through
// while it is read, and one whose lines are longer than any page the print
// path takes is refused before libcups has it whole (libcups would set
// aside a buffer of the line's length for it first, up to 4 GiB); and where
// the last page ends is known, so a stream cut inside a later header is
// told from a stream that ends.
#pragma once

#include <cups/raster.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "printpath/sources/raster_source.h"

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
    // Reads `bytes`, which stay the caller's and must outlive the source.
    CupsRasterSource(std::span<const unsigned char> bytes, std::string name);
    ~CupsRasterSource() override;
    CupsRasterSource(const CupsRasterSource&) = delete;
    CupsRasterSource& operator=(const CupsRasterSource&) = delete;

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

    // Pages begun so far.
    int pages() const { return page_; }

private:
    static ssize_t Read(void* context, unsigned char* buffer, size_t bytes);
    // Up to `bytes` of the input into `buffer`: the count, 0 at its end, -1
    // on a failure (errno says which).
    ssize_t Fetch(unsigned char* buffer, std::size_t bytes);
    // Notes `count` bytes handed to libcups.
    void Handed(const unsigned char* bytes, std::size_t count);
    // Whether the sync word read marks a compressed raster; an Apple one.
    bool Compressed() const;
    bool Apple() const;
    // How many bytes of a compressed raster's header give its line length.
    std::size_t LineBytesEnd() const;
    // While a compressed raster's header comes: whether its bytes so far
    // give lines longer than kMaxLineBytes (noted in refusedLineBytes_).
    bool HeaderLinesTooLong();
    // Why libcups refused the header it read last, from its bytes.
    std::string RefusedHeader() const;

    int fd_ = -1;
    bool ownsFd_ = false;
    std::span<const unsigned char> memory_;  // the input when there is no fd_
    std::size_t memoryRead_ = 0;
    bool compressed_ = false;                // known from the sync word
    std::vector<unsigned char> staged_;      // compressed input read ahead: what lies
    std::size_t stagedNext_ = 0;             // from stagedNext_ to stagedEnd_ is not
    std::size_t stagedEnd_ = 0;              // yet handed on
    uint64_t refusedLineBytes_ = 0;
    uint64_t bytesRead_ = 0;     // handed to libcups so far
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

// The raster file at `path`, named `name` in messages (the path when
// empty); null with `error` when it cannot be opened.
std::unique_ptr<RasterSource> OpenRasterFile(const std::string& path, std::string& error, const std::string& name = "");

}  // namespace inkband::printpath
