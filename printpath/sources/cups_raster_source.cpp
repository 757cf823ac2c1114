#include "printpath/sources/cups_raster_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/line_limits.h"
#include "system/whole_io.h"

namespace inkband::printpath {

namespace {

constexpr uint32_t kMaxLines = 0x7FFFFFFF;  // line numbers are signed 32-bit
// The longest line of any page the print path takes: the settings' widest
// line of four 16-bit colours. A compressed raster's header that asks for
// longer lines is refused before libcups has it whole.
constexpr uint64_t kMaxLineBytes = uint64_t{kit::kMaxLineWidth} * 4 * 2;
// What is read from a descriptor at once for a compressed raster, and for
// an uncompressed one.
constexpr std::size_t kStageBytes = 65536;
constexpr std::size_t kLargeRead = 1 << 17;
// libcups fills its read-ahead buffer of a compressed raster, twice a line
// and at least 64 KiB, with requests of its whole size; its other requests
// are for the bytes it needs, a header or a run of pixels, far less.
constexpr std::size_t kReadAheadRequest = 65536;
// An Apple raster's page header: bits per pixel in byte 0, the width as a
// big-endian number in bytes 12 to 15.
constexpr std::size_t kAppleWidthEnd = 16;

// libcups' last raster error, without its line end; "" for none.
std::string RasterError() {
    const char* message = cupsRasterErrorString();
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// An enumerated field of a header as the number it holds: a raster may hold
// any number there, which the enumeration's type need not be able to hold.
template <typename Enumeration>
unsigned NumberIn(const Enumeration& field) {
    static_assert(sizeof field == sizeof(unsigned));
    unsigned number = 0;
    std::memcpy(&number, &field, sizeof number);
    return number;
}

std::string SpaceNumber(unsigned space) {
    switch (space) {
        case CUPS_CSPACE_RGBA: return "RGBA";
        case CUPS_CSPACE_YMC: return "YMC";
        case CUPS_CSPACE_YMCK: return "YMCK";
        case CUPS_CSPACE_KCMYcm: return "KCMYcm";
        case CUPS_CSPACE_CIEXYZ: return "CIE XYZ";
        case CUPS_CSPACE_CIELab: return "CIE Lab";
        case CUPS_CSPACE_RGBW: return "RGBW";
        case CUPS_CSPACE_ADOBERGB: return "AdobeRGB";
        default: return "number " + std::to_string(space);
    }
}

bool SpaceOf(unsigned space, ColourSpace& out) {
    switch (space) {
        case CUPS_CSPACE_W: out = ColourSpace::kW; return true;
        case CUPS_CSPACE_SW: out = ColourSpace::kSW; return true;
        case CUPS_CSPACE_K: out = ColourSpace::kK; return true;
        case CUPS_CSPACE_RGB: out = ColourSpace::kRGB; return true;
        case CUPS_CSPACE_SRGB: out = ColourSpace::kSRGB; return true;
        case CUPS_CSPACE_CMY: out = ColourSpace::kCMY; return true;
        case CUPS_CSPACE_CMYK: out = ColourSpace::kCMYK; return true;
        case CUPS_CSPACE_KCMY: out = ColourSpace::kKCMY; return true;
        default: return false;
    }
}

}  // namespace

// Where the raster lies on its sheet, from the header's page size and
// imaging box (points, the box's origin at the sheet's bottom left): a
// raster of the printable area only is placed on the sheet with its
// margins. Left as the sheet itself when the header gives no box, a box of
// the whole sheet, or one the raster does not fit.
void PlaceOnSheet(const cups_page_header2_t& header, PageFormat& format) {
    const double pageWidth = header.cupsPageSize[0] > 0 ? static_cast<double>(header.cupsPageSize[0]) : static_cast<double>(header.PageSize[0]);
    const double pageHeight = header.cupsPageSize[1] > 0 ? static_cast<double>(header.cupsPageSize[1]) : static_cast<double>(header.PageSize[1]);
    double box[4];
    for (int i = 0; i < 4; ++i) box[i] = static_cast<double>(header.cupsImagingBBox[i]);
    if (box[2] <= 0 && box[3] <= 0) {
        for (int i = 0; i < 4; ++i) box[i] = static_cast<double>(header.ImagingBoundingBox[i]);
    }
    if (format.xdpi == 0 || format.ydpi == 0 || !(pageWidth > 0) || !(pageHeight > 0) || !(box[2] > box[0]) ||
        !(box[3] > box[1]) || box[0] < 0 || box[1] < 0 || box[2] > pageWidth + 1 || box[3] > pageHeight + 1) {
        return;
    }
    if (box[0] < 0.5 && pageHeight - box[3] < 0.5) return;  // the raster starts at the sheet's corner
    const auto pixels = [](double points, uint32_t dpi) {
        return static_cast<uint64_t>(std::llround(points * static_cast<double>(dpi) / 72.0));
    };
    const uint64_t left = pixels(box[0], format.xdpi);
    const uint64_t top = pixels(pageHeight - box[3], format.ydpi);
    const uint64_t sheetWidth = std::max<uint64_t>(pixels(pageWidth, format.xdpi), left + format.width);
    const uint64_t sheetHeight = std::max<uint64_t>(pixels(pageHeight, format.ydpi), top + format.height);
    // A box that the raster overruns by more than a pixel is no box of it.
    if (left + format.width > pixels(pageWidth, format.xdpi) + 1 ||
        top + format.height > pixels(pageHeight, format.ydpi) + 1 || sheetWidth > UINT32_MAX || sheetHeight > kMaxLines) {
        return;
    }
    format.left = static_cast<uint32_t>(left);
    format.top = static_cast<uint32_t>(top);
    format.sheetWidth = static_cast<uint32_t>(sheetWidth);
    format.sheetHeight = static_cast<uint32_t>(sheetHeight);
}

bool FormatFromHeader(const cups_page_header2_t& header, PageFormat& format, std::string& error) {
    PageFormat result;
    const unsigned space = NumberIn(header.cupsColorSpace);
    const unsigned order = NumberIn(header.cupsColorOrder);
    if (!SpaceOf(space, result.space)) {
        error = "colour space " + SpaceNumber(space) + " is not taken (W, sW, K, RGB, sRGB, CMY, CMYK and KCMY are)";
        return false;
    }
    const unsigned bits = header.cupsBitsPerColor;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        error = std::to_string(bits) + " bits per colour are not taken (1, 2, 4, 8 and 16 are)";
        return false;
    }
    if (order != CUPS_ORDER_CHUNKED && order != CUPS_ORDER_BANDED) {
        error = order == CUPS_ORDER_PLANAR
                    ? std::string("planar colour order is not taken (chunky and banded are)")
                    : "colour order " + std::to_string(order) + " is not taken (chunky and banded are)";
        return false;
    }
    if (header.cupsWidth == 0 || header.cupsHeight == 0) {
        error = "the page is " + std::to_string(header.cupsWidth) + " x " + std::to_string(header.cupsHeight) +
                " pixels; it has no pixels";
        return false;
    }
    if (header.cupsHeight > kMaxLines) {
        error = "the page has " + std::to_string(header.cupsHeight) + " lines; at most " + std::to_string(kMaxLines) +
                " are taken";
        return false;
    }
    result.width = header.cupsWidth;
    result.height = header.cupsHeight;
    result.xdpi = header.HWResolution[0];
    result.ydpi = header.HWResolution[1];
    result.bitsPerColour = static_cast<int>(bits);
    result.colours = ColoursOf(result.space);
    const uint64_t width = header.cupsWidth;
    result.order = order == CUPS_ORDER_CHUNKED ? ColourOrder::kChunky : ColourOrder::kBanded;
    const int bitsPerPixel = StoredBitsPerPixel(result.colours, static_cast<int>(bits), result.order);
    if (header.cupsBitsPerPixel != static_cast<unsigned>(bitsPerPixel)) {
        error = std::to_string(header.cupsBitsPerPixel) + " bits per pixel do not match " +
                (result.order == ColourOrder::kChunky
                     ? std::to_string(bits) + "-bit " + ColourSpaceName(result.space) + " (" +
                           std::to_string(bitsPerPixel) + ")"
                     : "banded " + std::to_string(bits) + "-bit colours");
        return false;
    }
    result.bitsPerPixel = bitsPerPixel;
    const uint64_t expectedBytes = StoredBytesPerLine(result.colours, static_cast<int>(bits), result.order, width);
    if (header.cupsBytesPerLine != expectedBytes) {
        error = std::to_string(header.cupsBytesPerLine) + " bytes per line do not match " + std::to_string(width) +
                " pixels of " + std::to_string(bits) + "-bit " + ColourSpaceName(result.space) + " (" +
                std::to_string(expectedBytes) + ")";
        return false;
    }
    result.bytesPerLine = header.cupsBytesPerLine;
    PlaceOnSheet(header, result);
    format = result;
    return true;
}

CupsRasterSource::CupsRasterSource(int fd, std::string name, bool ownsFd)
    : fd_(fd), ownsFd_(ownsFd), name_(std::move(name)) {}

CupsRasterSource::CupsRasterSource(std::span<const unsigned char> bytes, std::string name)
    : memory_(bytes), name_(std::move(name)) {}

CupsRasterSource::~CupsRasterSource() {
    if (raster_ != nullptr) cupsRasterClose(raster_);
    if (ownsFd_) close(fd_);
}

SourceStatus CupsRasterSource::NextPage(PageFormat& format) {
    if (!opened_) {
        opened_ = true;
        raster_ = cupsRasterOpenIO(&CupsRasterSource::Read, this, CUPS_RASTER_READ);
        if (raster_ == nullptr) {
            const std::string reason = RasterError();
            return Fail(name_ + " is not a CUPS or PWG raster (" + (reason.empty() ? "no raster sync word" : reason) +
                        ")");
        }
    }
    if (raster_ == nullptr) return Fail(name_ + " is not open");
    if (page_ > 0 && line_ < format_.height) {
        return Fail("page " + std::to_string(page_) + " was left at line " + std::to_string(line_));
    }
    cups_page_header2_t header;
    readingHeader_ = true;
    header_.clear();
    const unsigned got = cupsRasterReadHeader2(raster_, &header);
    readingHeader_ = false;
    if (got == 0) {
        if (refusedLineBytes_ != 0) {
            return Fail(name_ + ": page " + std::to_string(page_ + 1) + ": lines of " +
                        std::to_string(refusedLineBytes_) + " bytes are not taken (at most " +
                        std::to_string(kMaxLineBytes) + ": " + std::to_string(kit::kMaxLineWidth) +
                        " pixels of four 16-bit colours)");
        }
        // The end of the stream, or a header that libcups refuses.
        const std::string reason = RasterError();
        const std::string refused = RefusedHeader();
        if (!refused.empty()) return Fail(name_ + ": page " + std::to_string(page_ + 1) + ": " + refused);
        if (page_ == 0) {
            return Fail(name_ + " holds no whole page header" + (reason.empty() ? std::string() : " (" + reason + ")"));
        }
        if (!reason.empty()) return Fail(name_ + ": page " + std::to_string(page_ + 1) + ": " + reason);
        // Bytes after the last page that make no header: a stream cut
        // short.
        if (bytesRead_ > bytesAtPageEnd_) {
            return Fail(name_ + " ends inside the header of page " + std::to_string(page_ + 1));
        }
        return SourceStatus::kEnd;
    }
    ++page_;
    line_ = 0;
    std::string problem;
    if (!FormatFromHeader(header, format_, problem)) {
        return Fail(name_ + ": page " + std::to_string(page_) + ": " + problem);
    }
    format = format_;
    return SourceStatus::kPage;
}

bool CupsRasterSource::ReadLine(unsigned char* line) {
    if (raster_ == nullptr || page_ == 0 || line_ >= format_.height) return FailLine(name_ + ": no line to read");
    if (cupsRasterReadPixels(raster_, line, format_.bytesPerLine) != format_.bytesPerLine) {
        return FailLine(name_ + " ends inside page " + std::to_string(page_) + ", at line " + std::to_string(line_ + 1) +
                        " of " + std::to_string(format_.height));
    }
    if (++line_ == format_.height) bytesAtPageEnd_ = bytesRead_;
    return true;
}

ssize_t CupsRasterSource::Read(void* context, unsigned char* buffer, size_t bytes) {
    auto* source = static_cast<CupsRasterSource*>(context);
    if (bytes == 0) return 0;
    if (!source->compressed_) {
        // An uncompressed raster (or the sync word that tells): libcups asks
        // for a line or a header at a time, which comes from large reads of
        // the descriptor rather than a system call each. Bytes in memory,
        // and requests as large as a read, go straight to libcups.
        std::size_t count = 0;
        if (source->stagedNext_ < source->stagedEnd_) {
            count = std::min(bytes, source->stagedEnd_ - source->stagedNext_);
            std::memcpy(buffer, source->staged_.data() + source->stagedNext_, count);
            source->stagedNext_ += count;
        } else if (source->fd_ < 0 || bytes >= kLargeRead) {
            const ssize_t got = source->Fetch(buffer, bytes);
            if (got <= 0) return got;
            count = static_cast<std::size_t>(got);
        } else {
            source->staged_.resize(kLargeRead);
            const ssize_t got = source->Fetch(source->staged_.data(), kLargeRead);
            source->stagedNext_ = 0;
            source->stagedEnd_ = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (got <= 0) return got;
            count = std::min(bytes, source->stagedEnd_);
            std::memcpy(buffer, source->staged_.data(), count);
            source->stagedNext_ = count;
        }
        source->Handed(buffer, count);
        return static_cast<ssize_t>(count);
    }
    // A compressed raster: libcups asks for exactly the bytes it needs, or
    // to fill its read-ahead buffer (at least 64 KiB); that gets one byte,
    // so libcups never holds bytes read ahead.
    std::size_t count = bytes < kReadAheadRequest ? bytes : 1;
    if (!source->readingHeader_ && source->stagedNext_ < source->stagedEnd_) {
        // Pixels, from what is staged: the common case.
        count = std::min(count, source->stagedEnd_ - source->stagedNext_);
        if (count == 1) {
            buffer[0] = source->staged_[source->stagedNext_];
        } else {
            std::memcpy(buffer, source->staged_.data() + source->stagedNext_, count);
        }
        source->stagedNext_ += count;
        source->bytesRead_ += count;
        return static_cast<ssize_t>(count);
    }
    if (source->readingHeader_) {
        if (source->HeaderLinesTooLong()) {
            errno = EFBIG;
            return -1;
        }
        // Up to the line length first, so that it is judged before the rest.
        const std::size_t judged = source->LineBytesEnd();
        if (source->header_.size() < judged) count = std::min(count, judged - source->header_.size());
    }
    if (source->stagedNext_ == source->stagedEnd_) {
        source->staged_.resize(kStageBytes);
        const ssize_t got = source->Fetch(source->staged_.data(), kStageBytes);
        source->stagedNext_ = 0;
        source->stagedEnd_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (got <= 0) return got;
    }
    count = std::min(count, source->stagedEnd_ - source->stagedNext_);
    std::memcpy(buffer, source->staged_.data() + source->stagedNext_, count);
    source->stagedNext_ += count;
    source->Handed(buffer, count);
    return static_cast<ssize_t>(count);
}

ssize_t CupsRasterSource::Fetch(unsigned char* buffer, std::size_t bytes) {
    if (fd_ < 0) {
        const std::size_t count = std::min(bytes, memory_.size() - memoryRead_);
        if (count > 0) std::memcpy(buffer, memory_.data() + memoryRead_, count);
        memoryRead_ += count;
        return static_cast<ssize_t>(count);
    }
    return system::ReadSome(fd_, buffer, bytes);
}

void CupsRasterSource::Handed(const unsigned char* bytes, std::size_t count) {
    bytesRead_ += count;
    if (syncBytes_ < 4) {
        for (std::size_t i = 0; i < count && syncBytes_ < 4; ++i) sync_[syncBytes_++] = bytes[i];
        compressed_ = Compressed();
    }
    if (readingHeader_ && header_.size() < sizeof(cups_page_header2_t)) {
        header_.append(reinterpret_cast<const char*>(bytes), std::min(count, sizeof(cups_page_header2_t) - header_.size()));
    }
}

bool CupsRasterSource::Compressed() const {
    if (syncBytes_ < 4) return false;
    uint32_t sync = 0;
    std::memcpy(&sync, sync_, 4);
    return sync == CUPS_RASTER_SYNCv2 || sync == CUPS_RASTER_REVSYNCv2 || sync == CUPS_RASTER_SYNCapple ||
           sync == CUPS_RASTER_REVSYNCapple;
}

bool CupsRasterSource::Apple() const {
    uint32_t sync = 0;
    std::memcpy(&sync, sync_, 4);
    return sync == CUPS_RASTER_SYNCapple || sync == CUPS_RASTER_REVSYNCapple;
}

std::size_t CupsRasterSource::LineBytesEnd() const {
    return Apple() ? kAppleWidthEnd : offsetof(cups_page_header2_t, cupsBytesPerLine) + 4;
}

bool CupsRasterSource::HeaderLinesTooLong() {
    if (header_.size() < LineBytesEnd()) return false;
    uint32_t sync = 0;
    std::memcpy(&sync, sync_, 4);
    const auto* bytes = reinterpret_cast<const unsigned char*>(header_.data());
    uint32_t lineBytes = 0;
    if (Apple()) {
        const uint32_t width = (uint32_t{bytes[12]} << 24) | (uint32_t{bytes[13]} << 16) | (uint32_t{bytes[14]} << 8) |
                               uint32_t{bytes[15]};
        // As libcups reckons it, in 32 bits.
        lineBytes = static_cast<uint32_t>(width * bytes[0]) / 8;
    } else {
        std::memcpy(&lineBytes, bytes + offsetof(cups_page_header2_t, cupsBytesPerLine), 4);
        if (sync == CUPS_RASTER_REVSYNCv2) lineBytes = __builtin_bswap32(lineBytes);
    }
    if (lineBytes <= kMaxLineBytes) return false;
    refusedLineBytes_ = lineBytes;
    return true;
}

std::string CupsRasterSource::RefusedHeader() const {
    if (header_.size() < sizeof(cups_page_header2_t) || syncBytes_ < 4) return "";
    cups_page_header2_t header;
    std::memcpy(&header, header_.data(), sizeof header);
    // A sync word that reads backwards marks a header of the other byte
    // order: its numbers, from AdvanceDistance on, are turned round.
    uint32_t sync = 0;
    std::memcpy(&sync, sync_, 4);
    const bool swapped = sync == CUPS_RASTER_REVSYNC || sync == CUPS_RASTER_REVSYNCv1 || sync == CUPS_RASTER_REVSYNCv2;
    if (swapped) {
        auto* numbers = reinterpret_cast<unsigned char*>(&header.AdvanceDistance);
        const std::size_t count = (sizeof header - offsetof(cups_page_header2_t, AdvanceDistance)) / 4;
        for (std::size_t i = 0; i < count; ++i) {
            std::swap(numbers[4 * i], numbers[4 * i + 3]);
            std::swap(numbers[4 * i + 1], numbers[4 * i + 2]);
        }
    }
    PageFormat format;
    std::string error;
    if (!FormatFromHeader(header, format, error)) return error;
    return "libcups refuses the page header";
}

std::unique_ptr<RasterSource> OpenRasterFile(const std::string& path, std::string& error, const std::string& name) {
    const std::string& named = name.empty() ? path : name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + named + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<CupsRasterSource>(fd, named, true);
}

}  // namespace inkband::printpath
