/*
 * Reads one PNG file as a single page of 8-bit grey or RGB, with transparency blended onto white.
 * NextPage opens the file once; Open checks the signature, creates libpng's structures and has
 * ReadHeader set the transforms. An interlaced image is decoded whole at that point, any other row
 * by row as ReadLine is called, in order from the top. A libpng error jumps from OnError back into
 * the helper that made the call, which returns false, and the message kept in Reader goes into the
 * source's own.
 */
#include "printpath/sources/png_source.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace inkband::printpath {

namespace {

// An interlaced image is read whole; no larger than this.
constexpr uint64_t kMaxWholeImageBytes = uint64_t{1} << 30;

}  // namespace

struct PngSource::Reader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {};
    int channels = 0;              // after the transforms: 1 to 4
    bool alpha = false;
    bool interlaced = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> row;     // one row as libpng gives it
    std::vector<unsigned char> whole;   // the whole image, interlaced only

    ~Reader() {
        // The info struct is null when only its creation failed. libpng does not close the file it
        // was given, so that is done here, after libpng is finished with.
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

namespace {

// libpng demands that an error handler never return, hence the jump. snprintf cuts a message
// longer than 255 characters.
void OnError(png_structp png, png_const_charp message) {
    auto* reader = static_cast<PngSource::Reader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms; false on a libpng error. No
// object with a destructor lives across the setjmp.
bool ReadHeader(PngSource::Reader& reader, uint32_t& xdpi, uint32_t& ydpi) {
    // Each helper sets its own jump target, because a target is dead once the function that called
    // setjmp has returned.
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_init_io(reader.png, reader.file);
    // Open has already read the 8 signature bytes from the file.
    png_set_sig_bytes(reader.png, 8);
    png_read_info(reader.png, reader.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(reader.png, reader.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    png_set_strip_16(reader.png);
    // Packing spreads 1, 2 and 4-bit pixels to a byte each without scaling them; grey needs the
    // expansion below as well, so that a 1-bit white becomes 255 and not 1.
    png_set_packing(reader.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(reader.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(reader.png);
    if (png_get_valid(reader.png, reader.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(reader.png);
    reader.interlaced = interlace != PNG_INTERLACE_NONE;
    if (reader.interlaced) png_set_interlace_handling(reader.png);
    // Applies the transforms to the info, so that the channel count asked for next is the one
    // ReadLine will meet: grey with a tRNS chunk gives 2, a palette with one gives 4.
    png_read_update_info(reader.png, reader.info);
    reader.channels = png_get_channels(reader.png, reader.info);
    reader.alpha = reader.channels == 2 || reader.channels == 4;
    reader.width = width;
    reader.height = height;
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    xdpi = ydpi = 0;
    if (png_get_pHYs(reader.png, reader.info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
        // 11811 pixels per metre give 11811 * 0.0254 + 0.5 = 300.4994, cut to 300 dpi. Without a
        // unit of metres both stay 0.
        xdpi = static_cast<uint32_t>(xppm * 0.0254 + 0.5);
        ydpi = static_cast<uint32_t>(yppm * 0.0254 + 0.5);
    }
    return true;
}

bool ReadRow(PngSource::Reader& reader, unsigned char* row) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_row(reader.png, row, nullptr);
    return true;
}

bool ReadWhole(PngSource::Reader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_image(reader.png, rows);
    return true;
}

// Lays a pixel's colours on white paper by its alpha.
inline unsigned char OnWhite(unsigned value, unsigned alpha) {
    // Adding 127 rounds to the nearest: black at alpha 128 gives (0 + 32385 + 127) / 255 = 127.
    // Alpha 255 keeps the value, alpha 0 gives 255.
    return static_cast<unsigned char>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

}  // namespace

PngSource::PngSource(std::string path, std::string name)
    : path_(std::move(path)), name_(name.empty() ? path_ : std::move(name)) {}

PngSource::~PngSource() = default;

SourceStatus PngSource::Open(PageFormat& format) {
    reader_ = std::make_unique<Reader>();
    Reader& reader = *reader_;
    reader.file = std::fopen(path_.c_str(), "rb");
    if (reader.file == nullptr) return Fail("cannot read " + name_ + ": " + std::strerror(errno));
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, reader.file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return Fail(name_ + " is not a PNG image");
    }
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
    if (reader.png == nullptr || reader.info == nullptr) return Fail(name_ + ": out of memory");
    uint32_t xdpi = 0, ydpi = 0;
    if (!ReadHeader(reader, xdpi, ydpi)) return Fail(name_ + " is a broken PNG image (" + reader.message + ")");
    const ColourSpace space = reader.channels <= 2 ? ColourSpace::kSW : ColourSpace::kSRGB;
    format_ = ChunkyFormat(space, 8, reader.width, reader.height, xdpi, ydpi);
    const uint64_t rowBytes = uint64_t{reader.width} * static_cast<uint64_t>(reader.channels);
    if (reader.interlaced) {
        if (rowBytes * reader.height > kMaxWholeImageBytes) {
            return Fail(name_ + " is interlaced and too large to read whole (" + std::to_string(reader.width) + " x " +
                        std::to_string(reader.height) + ")");
        }
        reader.whole.resize(rowBytes * reader.height);
        // `rows` lives here and not in ReadWhole, since a longjmp back into that function must not
        // pass over an object with a destructor.
        std::vector<png_bytep> rows(reader.height);
        for (uint32_t y = 0; y < reader.height; ++y) rows[y] = reader.whole.data() + rowBytes * y;
        if (!ReadWhole(reader, rows.data())) return Fail(name_ + " is a broken PNG image (" + reader.message + ")");
    } else {
        reader.row.resize(rowBytes);
    }
    line_ = 0;
    format = format_;
    return SourceStatus::kPage;
}

SourceStatus PngSource::NextPage(PageFormat& format) {
    if (done_) return SourceStatus::kEnd;
    // Set before opening, so a file that failed is not tried again: the next call gives kEnd.
    done_ = true;
    return Open(format);
}

bool PngSource::ReadLine(unsigned char* line) {
    if (!reader_ || line_ >= format_.height) return FailLine(name_ + ": no line to read");
    Reader& reader = *reader_;
    const unsigned char* row = nullptr;
    if (reader.interlaced) {
        // Widened to 64 bits before multiplying, as offsets in a large image could exceed 32 bits
        // on the way.
        row = reader.whole.data() + uint64_t{line_} * reader.width * static_cast<uint64_t>(reader.channels);
    } else {
        if (!ReadRow(reader, reader.row.data())) {
            return FailLine(name_ + " is a broken PNG image at row " + std::to_string(line_ + 1) + " (" +
                            reader.message + ")");
        }
        row = reader.row.data();
    }
    ++line_;
    const uint32_t width = reader.width;
    // The bytes written per pixel must match the space Open chose: 1 for one or two channels, 3
    // for three or four, the alpha being used up in the blend.
    switch (reader.channels) {
        case 1:
        case 3: std::memcpy(line, row, uint64_t{width} * static_cast<uint64_t>(reader.channels)); break;
        case 2:
            for (uint32_t x = 0; x < width; ++x) line[x] = OnWhite(row[2 * x], row[2 * x + 1]);
            break;
        default:
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned alpha = row[4 * x + 3];
                for (int c = 0; c < 3; ++c) line[3 * x + static_cast<uint32_t>(c)] = OnWhite(row[4 * x + static_cast<uint32_t>(c)], alpha);
            }
    }
    return true;
}

}  // namespace inkband::printpath
