#include "printpath/sources/jpeg_source.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace inkband::printpath {

struct JpegSource::Reader {
    std::FILE* file = nullptr;
    jpeg_decompress_struct jpeg{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};
    bool started = false;
    bool inverted = false;  // Adobe CMYK: 0 is full ink
    std::vector<unsigned char> row;

    ~Reader() {
        if (started) jpeg_destroy_decompress(&jpeg);
        if (file != nullptr) std::fclose(file);
    }
};

namespace {

// libjpeg's errors end the call that met them, with its message kept.
extern "C" void OnError(j_common_ptr common) {
    auto* reader = static_cast<JpegSource::Reader*>(common->client_data);
    (*common->err->format_message)(common, reader->message);
    std::longjmp(reader->failed, 1);
}

// Warnings pass unsaid, but for the data ending before the last row of
// blocks of a scan: libjpeg would print the rest as grey, so that is an
// error. (A file whose end marker alone is missing reads whole.)
extern "C" void OnMessage(j_common_ptr common, int level) {
    if (level != -1 || common->err->msg_code != JWRN_JPEG_EOF || !common->is_decompressor) return;
    const auto* jpeg = reinterpret_cast<const jpeg_decompress_struct*>(common);
    if (jpeg->input_iMCU_row + 1 < jpeg->total_iMCU_rows) OnError(common);
}

// Sets up the decompression from the file, reads the header and starts;
// false on a libjpeg error (even in setting up, which allocates). No object
// with a destructor lives across the setjmp.
bool Start(JpegSource::Reader& reader, uint32_t& xdpi, uint32_t& ydpi) {
    if (setjmp(reader.failed)) return false;
    reader.started = true;  // destroying is sound from any point of creating
    jpeg_create_decompress(&reader.jpeg);
    jpeg_stdio_src(&reader.jpeg, reader.file);
    jpeg_read_header(&reader.jpeg, TRUE);
    const J_COLOR_SPACE space = reader.jpeg.jpeg_color_space;
    if (space == JCS_GRAYSCALE) {
        reader.jpeg.out_color_space = JCS_GRAYSCALE;
    } else if (space == JCS_CMYK || space == JCS_YCCK) {
        reader.jpeg.out_color_space = JCS_CMYK;
        reader.inverted = reader.jpeg.saw_Adobe_marker;
    } else {
        reader.jpeg.out_color_space = JCS_RGB;
    }
    xdpi = ydpi = 0;
    if (reader.jpeg.saw_JFIF_marker && reader.jpeg.X_density > 0 && reader.jpeg.Y_density > 0) {
        if (reader.jpeg.density_unit == 1) {
            xdpi = reader.jpeg.X_density;
            ydpi = reader.jpeg.Y_density;
        } else if (reader.jpeg.density_unit == 2) {
            xdpi = static_cast<uint32_t>(reader.jpeg.X_density * 2.54 + 0.5);
            ydpi = static_cast<uint32_t>(reader.jpeg.Y_density * 2.54 + 0.5);
        }
    }
    jpeg_start_decompress(&reader.jpeg);
    return true;
}

bool ReadRow(JpegSource::Reader& reader) {
    if (setjmp(reader.failed)) return false;
    JSAMPROW rows[1] = {reader.row.data()};
    return jpeg_read_scanlines(&reader.jpeg, rows, 1) == 1;
}

}  // namespace

JpegSource::JpegSource(std::string path, std::string name)
    : path_(std::move(path)), name_(name.empty() ? path_ : std::move(name)) {}

JpegSource::~JpegSource() = default;

SourceStatus JpegSource::NextPage(PageFormat& format) {
    if (done_) return SourceStatus::kEnd;
    done_ = true;
    reader_ = std::make_unique<Reader>();
    Reader& reader = *reader_;
    reader.file = std::fopen(path_.c_str(), "rb");
    if (reader.file == nullptr) return Fail("cannot read " + name_ + ": " + std::strerror(errno));
    reader.jpeg.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = OnError;
    reader.errors.emit_message = OnMessage;
    reader.jpeg.client_data = &reader;
    uint32_t xdpi = 0, ydpi = 0;
    if (!Start(reader, xdpi, ydpi)) return Fail(name_ + " is a broken JPEG image (" + reader.message + ")");
    const uint32_t width = reader.jpeg.output_width;
    const uint32_t height = reader.jpeg.output_height;
    const bool grey = reader.jpeg.out_color_space == JCS_GRAYSCALE;
    reader.row.resize(std::size_t{width} * static_cast<std::size_t>(reader.jpeg.output_components));
    format_ = ChunkyFormat(grey ? ColourSpace::kSW : ColourSpace::kSRGB, 8, width, height, xdpi, ydpi);
    line_ = 0;
    format = format_;
    return SourceStatus::kPage;
}

bool JpegSource::ReadLine(unsigned char* line) {
    if (!reader_ || line_ >= format_.height) return FailLine(name_ + ": no line to read");
    Reader& reader = *reader_;
    if (!ReadRow(reader)) {
        return FailLine(name_ + " is a broken JPEG image at row " + std::to_string(line_ + 1) + " (" + reader.message + ")");
    }
    ++line_;
    const uint32_t width = format_.width;
    if (reader.jpeg.out_color_space != JCS_CMYK) {
        std::memcpy(line, reader.row.data(), reader.row.size());
        return true;
    }
    // CMYK as ink on white paper: each colour's light under its own ink and
    // black's.
    for (uint32_t x = 0; x < width; ++x) {
        const unsigned char* ink = reader.row.data() + std::size_t{x} * 4;
        const unsigned black = reader.inverted ? ink[3] : 255u - ink[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned light = reader.inverted ? ink[c] : 255u - ink[c];
            line[3 * x + static_cast<uint32_t>(c)] = static_cast<unsigned char>((light * black + 127) / 255);
        }
    }
    return true;
}

}  // namespace inkband::printpath
