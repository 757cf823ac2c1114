/*
 * Asks libpng and libjpeg for an image's dimensions without decoding its pixels. Both libraries
 * report errors through a callback that must not return, so each callback jumps back to a setjmp
 * in a small helper, which then returns false. The public functions own the library objects and
 * release them after the helper returns, whether it succeeded or not.
 */
#include "image_header.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace inkband::fuzz {

namespace {

// The bytes libpng reads, a piece at a time.
struct PngBytes {
    std::span<const unsigned char> bytes;
    std::size_t read = 0;
};

void ReadPngBytes(png_structp png, png_bytep to, png_size_t length) {
    auto* from = static_cast<PngBytes*>(png_get_io_ptr(png));
    // `read` never passes the size, so the subtraction cannot wrap: with 10 bytes and 8 read, a
    // request for 4 exceeds the 2 left and ends in png_error, which does not return.
    if (length > from->bytes.size() - from->read) png_error(png, "the image ends early");
    std::memcpy(to, from->bytes.data() + from->read, length);
    from->read += length;
}

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Reads the header; false on a libpng error. No object with a destructor
// lives across the setjmp.
bool ReadPngHeader(png_structp png, png_infop info, ImageSize& size) {
    // An error in png_read_info lands here a second time with a nonzero value, before `size` has
    // been written.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    size.width = png_get_image_width(png, info);
    size.height = png_get_image_height(png, info);
    return true;
}

struct JpegReader {
    jpeg_decompress_struct jpeg{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
};

// Replaces libjpeg's default handler, which would exit the process.
extern "C" void OnJpegError(j_common_ptr common) {
    std::longjmp(static_cast<JpegReader*>(common->client_data)->failed, 1);
}

extern "C" void OnJpegMessage(j_common_ptr, int) {}

// Creates the decompressor and reads the header; false on a libjpeg
// error. No object with a destructor lives across the setjmp.
bool ReadJpegHeader(JpegReader& reader, std::span<const unsigned char> bytes, ImageSize& size) {
    if (setjmp(reader.failed)) return false;
    jpeg_create_decompress(&reader.jpeg);
    jpeg_mem_src(&reader.jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader.jpeg, TRUE);
    size.width = reader.jpeg.image_width;
    size.height = reader.jpeg.image_height;
    return true;
}

}  // namespace

bool PngHeaderSize(std::span<const unsigned char> bytes, ImageSize& size) {
    PngBytes from{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    bool read = false;
    if (info != nullptr) {
        png_set_read_fn(png, &from, ReadPngBytes);
        read = ReadPngHeader(png, info, size);
    }
    // `info` may be null here if its creation failed, while `png` still has to be released.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return read;
}

bool JpegHeaderSize(std::span<const unsigned char> bytes, ImageSize& size) {
    JpegReader reader;
    // The error manager and client_data are set before the decompressor is created, because
    // creation can already report an error and keeps both fields.
    reader.jpeg.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = OnJpegError;
    reader.errors.emit_message = OnJpegMessage;
    reader.jpeg.client_data = &reader;
    const bool read = !bytes.empty() && ReadJpegHeader(reader, bytes, size);
    // For empty input nothing was created; the zeroed struct has no memory manager, so this
    // releases nothing.
    jpeg_destroy_decompress(&reader.jpeg);
    return read;
}

}  // namespace inkband::fuzz
