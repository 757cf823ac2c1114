#include "printpath/sources/tiff_source.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace inkband::printpath {

namespace {

constexpr uint32_t kBandRows = 64;  // rows read at a time, but for wide images
// A band holds no more than this (fewer rows of a wide image), and an image
// is at most as wide as libpng takes a PNG image: a few bytes of a
// directory may claim any width.
constexpr std::size_t kMaxBandBytes = std::size_t{16} << 20;
constexpr uint32_t kMaxWidth = 1000000;

// libtiff reports through handlers of the whole process; the last error is
// kept for the message of the call that failed.
thread_local char lastError[256];

extern "C" void OnTiffError(const char* module, const char* format, va_list arguments) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::snprintf(lastError, sizeof lastError, "%s%s%s", module != nullptr ? module : "", module != nullptr ? ": " : "",
                  text);
}

extern "C" void OnTiffWarning(const char*, const char*, va_list) {}

// A resolution in whole dots per inch, held to the largest a uint32_t
// holds (a directory may state any float).
uint32_t WholeDpi(double perInch) {
    return perInch < 4294967295.0 ? static_cast<uint32_t>(perInch + 0.5) : UINT32_MAX;
}

// Lays a colour on white paper by its alpha.
inline unsigned char OnWhite(uint32_t value, uint32_t alpha) {
    return static_cast<unsigned char>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

}  // namespace

struct TiffSource::Reader {
    TIFF* tiff = nullptr;
    TIFFRGBAImage image{};
    bool imageBegun = false;
    std::vector<uint32_t> band;  // bandCapacity rows of ABGR pixels
    uint32_t bandCapacity = 0;
    uint32_t bandFirst = 0;      // the band's first row
    uint32_t bandRows = 0;

    void EndImage() {
        if (imageBegun) TIFFRGBAImageEnd(&image);
        imageBegun = false;
    }
    ~Reader() {
        EndImage();
        if (tiff != nullptr) TIFFClose(tiff);
    }
};

TiffSource::TiffSource(std::string path, std::string name)
    : path_(std::move(path)), name_(name.empty() ? path_ : std::move(name)) {}

TiffSource::~TiffSource() = default;

SourceStatus TiffSource::NextPage(PageFormat& format) {
    TIFFSetErrorHandler(OnTiffError);
    TIFFSetWarningHandler(OnTiffWarning);
    lastError[0] = '\0';
    if (!reader_) {
        reader_ = std::make_unique<Reader>();
        reader_->tiff = TIFFOpen(path_.c_str(), "r");
        if (reader_->tiff == nullptr) {
            return Fail(errno == ENOENT ? "cannot read " + name_ + ": " + std::strerror(ENOENT)
                                        : name_ + " is a broken TIFF image (" + lastError + ")");
        }
    } else {
        reader_->EndImage();
        if (!TIFFReadDirectory(reader_->tiff)) {
            return lastError[0] == '\0' ? SourceStatus::kEnd
                                        : Fail(name_ + " is a broken TIFF image after its image " +
                                               std::to_string(page_) + " (" + lastError + ")");
        }
    }
    Reader& reader = *reader_;
    ++page_;
    char problem[1024] = {};
    // Stopping on errors: a strip or tile that cannot be read fails its
    // rows, rather than leaving them as the last one read left the buffer.
    if (!TIFFRGBAImageOK(reader.tiff, problem) || !TIFFRGBAImageBegin(&reader.image, reader.tiff, 1, problem)) {
        return Fail(name_ + ": image " + std::to_string(page_) + " cannot be read (" + problem + ")");
    }
    reader.imageBegun = true;
    reader.image.req_orientation = ORIENTATION_TOPLEFT;
    const uint32_t width = reader.image.width;
    const uint32_t height = reader.image.height;
    if (width == 0 || height == 0) return Fail(name_ + ": image " + std::to_string(page_) + " has no pixels");
    if (width > kMaxWidth) {
        return Fail(name_ + ": image " + std::to_string(page_) + " is " + std::to_string(width) +
                    " pixels wide; at most " + std::to_string(kMaxWidth) + " are taken");
    }
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(reader.tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    uint32_t xdpi = 0, ydpi = 0;
    if (TIFFGetField(reader.tiff, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(reader.tiff, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0 && unit != RESUNIT_NONE) {
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        xdpi = WholeDpi(xres * perInch);
        ydpi = WholeDpi(yres * perInch);
    }
    reader.bandCapacity = static_cast<uint32_t>(
        std::clamp<std::size_t>(kMaxBandBytes / (std::size_t{width} * sizeof(uint32_t)), 1, kBandRows));
    reader.band.assign(std::size_t{width} * reader.bandCapacity, 0);
    reader.bandFirst = 0;
    reader.bandRows = 0;
    format_ = ChunkyFormat(ColourSpace::kSRGB, 8, width, height, xdpi, ydpi);
    line_ = 0;
    format = format_;
    return SourceStatus::kPage;
}

bool TiffSource::ReadLine(unsigned char* line) {
    if (!reader_ || !reader_->imageBegun || line_ >= format_.height) return FailLine(name_ + ": no line to read");
    Reader& reader = *reader_;
    const uint32_t width = format_.width;
    if (line_ >= reader.bandFirst + reader.bandRows) {
        reader.bandFirst = line_;
        reader.bandRows = std::min(reader.bandCapacity, format_.height - line_);
        reader.image.row_offset = static_cast<int>(line_);
        reader.image.col_offset = 0;
        lastError[0] = '\0';
        if (!TIFFRGBAImageGet(&reader.image, reader.band.data(), width, reader.bandRows)) {
            return FailLine(name_ + " is a broken TIFF image at row " + std::to_string(line_ + 1) + " (" + lastError + ")");
        }
    }
    const uint32_t* row = reader.band.data() + std::size_t{line_ - reader.bandFirst} * width;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = row[x];
        const uint32_t alpha = TIFFGetA(pixel);
        line[3 * x] = OnWhite(TIFFGetR(pixel), alpha);
        line[3 * x + 1] = OnWhite(TIFFGetG(pixel), alpha);
        line[3 * x + 2] = OnWhite(TIFFGetB(pixel), alpha);
    }
    ++line_;
    return true;
}

}  // namespace inkband::printpath
