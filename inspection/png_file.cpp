/*
 * Writes a PNG row by row through libpng and reads one back whole as RGB. Writing goes Open,
 * WriteRow for each row, then Close; each of them runs one small helper (SetUp, Row, End) that
 * holds the jump point, and a false from it leads through Fail to Discard, which frees the state
 * and removes the file. ReadPng does its reading the same way through ReadHeader and ReadRows. The
 * state struct is libpng's error pointer, so it carries the message across the jump.
 */
#include "inspection/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

namespace inkband::inspect {

// libpng reports errors by a long jump back into the call that met them:
// each call below sets its jump point and keeps no object with a destructor
// on its frame.
struct PngFile::State {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Empty means libpng reported nothing; Fail then takes the reason from errno.
    char message[256] = {};
};

namespace {

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngFile::State*>(png_get_error_ptr(png));
    // Copied before the jump, which may drop the frame the text lives in; a longer message is cut
    // at 255 characters.
    std::snprintf(state->message, sizeof state->message, "%s", message);
    // libpng requires that an error handler does not return. Control lands in the setjmp of the
    // helper now running, which returns false.
    png_longjmp(png, 1);
}

// Shared by writer and reader: a warning neither stops the work nor leaves a trace in the message.
void OnWarning(png_structp, png_const_charp) {}

// Writes through stdio, so that a failure carries the system's reason.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngFile::State*>(png_get_io_ptr(png));
    // png_error does not return: it goes through OnError and the jump, so a short write ends the
    // helper at once.
    if (std::fwrite(data, 1, length, state->file) != length) png_error(png, std::strerror(errno));
}

void FlushData(png_structp png) {
    auto* state = static_cast<PngFile::State*>(png_get_io_ptr(png));
    if (std::fflush(state->file) != 0) png_error(png, std::strerror(errno));
}

bool SetUp(PngFile::State* state, uint32_t width, uint32_t height, int channels) {
    // Set anew in each helper, because a jump point is good only while the function that called
    // setjmp is still running.
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_write_fn(state->png, state, WriteData, FlushData);
    // libpng's own default limit is a million pixels each way; this raises it to the largest size
    // the format allows.
    png_set_user_limits(state->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Dithered planes gain little from row filters, which would double the time.
    png_set_filter(state->png, 0, PNG_FILTER_NONE);
    // Any channel count other than 3 gives grey, one byte a pixel.
    png_set_IHDR(state->png, state->info, width, height, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The header goes to the file here, so the settings above must come first and the rows after.
    png_write_info(state->png, state->info);
    return true;
}

bool Row(PngFile::State* state, const uint8_t* row) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_write_row(state->png, row);
    return true;
}

bool End(PngFile::State* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_write_end(state->png, nullptr);
    return true;
}

// A PNG being read: the file and libpng's records.
struct ReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {};
    png_uint_32 width = 0, height = 0;
    int channels = 0;  // after the transformations: 3 RGB or 4 RGBA
    double dpi = 0;
};

void OnReadError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// The header, and the transformations to 8-bit RGB or RGBA.
bool ReadHeader(ReadState* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_init_io(state->png, state->file);
    png_set_user_limits(state->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(state->png, state->info);
    state->width = png_get_image_width(state->png, state->info);
    state->height = png_get_image_height(state->png, state->info);
    // Palette becomes RGB, grey below 8 bits becomes 8, and a transparency chunk becomes an alpha
    // channel.
    png_set_expand(state->png);
    png_set_strip_16(state->png);
    png_set_gray_to_rgb(state->png);
    png_uint_32 xres = 0, yres = 0;
    int unit = 0;
    if (png_get_pHYs(state->png, state->info, &xres, &yres, &unit) != 0 && unit == PNG_RESOLUTION_METER && xres == yres) {
        // pHYs counts pixels a metre: 14173 for 360 dpi is 359.994.
        state->dpi = xres * 0.0254;
        // A whole dpi stored as whole pixels a metre is off by at most half of 0.0254, well within
        // 0.05: 72 dpi is stored as 2835, gives 72.009 and becomes 72.
        if (std::fabs(state->dpi - std::round(state->dpi)) < 0.05) state->dpi = std::round(state->dpi);
    }
    // Must precede png_read_update_info; png_read_image then merges the passes of an interlaced
    // file into full rows.
    if (png_get_interlace_type(state->png, state->info) != PNG_INTERLACE_NONE) png_set_interlace_handling(state->png);
    png_read_update_info(state->png, state->info);
    // Counted after the update, so it describes the rows as delivered: grey with alpha is 2
    // channels in the file but 4 here.
    state->channels = png_get_channels(state->png, state->info);
    return state->channels == 3 || state->channels == 4;
}

bool ReadRows(ReadState* state, png_bytepp rows) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_read_image(state->png, rows);
    // Reads on to the end chunk, so a file cut off after its last row fails too.
    png_read_end(state->png, nullptr);
    return true;
}

}  // namespace

bool ReadPng(const std::string& path, int64_t maxPixels, RgbPicture& picture, std::string& error) {
    ReadState state;
    state.file = std::fopen(path.c_str(), "rb");
    if (state.file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {};
    const bool isPng = std::fread(signature, 1, sizeof signature, state.file) == sizeof signature &&
                       png_sig_cmp(signature, 0, sizeof signature) == 0;
    if (!isPng) {
        std::fclose(state.file);
        error = "cannot read " + path + ": it is not a PNG file";
        return false;
    }
    // libpng is not told of the 8 bytes already read, so it must meet the signature again.
    std::rewind(state.file);
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnReadError, OnWarning);
    if (state.png != nullptr) state.info = png_create_info_struct(state.png);
    // A null png leaves info null as well, so this one test covers both failed allocations.
    bool ok = state.info != nullptr && ReadHeader(&state);
    // Dividing avoids a product that could overflow. With maxPixels 100 and height 9 the quotient
    // is 11: 11 x 9 = 99 passes, 12 x 9 = 108 is refused.
    if (ok && static_cast<int64_t>(state.width) > maxPixels / std::max<int64_t>(state.height, 1)) {
        error = "cannot compare with " + path + ": it is " + std::to_string(state.width) + " x " +
                std::to_string(state.height) + " pixels, more than the " + std::to_string(maxPixels) +
                " a comparison takes";
        png_destroy_read_struct(&state.png, &state.info, nullptr);
        std::fclose(state.file);
        return false;
    }
    // These vectors live in this frame, not in ReadRows, so a jump there skips no destructor.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (ok) {
        const auto rowBytes = static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.channels);
        pixels.resize(rowBytes * state.height);
        rows.resize(state.height);
        // The row pointers point into pixels, which must not be resized until the rows are read.
        for (png_uint_32 y = 0; y < state.height; ++y) rows[y] = pixels.data() + rowBytes * y;
        ok = ReadRows(&state, rows.data());
    }
    if (!ok) {
        error = "cannot read " + path + ": " +
                (state.message[0] != 0 ? state.message : state.png == nullptr || state.info == nullptr
                                                             ? "libpng could not start"
                                                             : "its pixels are of no kind it takes");
    }
    if (state.png != nullptr) png_destroy_read_struct(&state.png, state.info != nullptr ? &state.info : nullptr, nullptr);
    std::fclose(state.file);
    if (!ok) return false;

    // The caller's picture is touched only from here on, so a failed read leaves it as it was.
    picture.width = state.width;
    picture.height = state.height;
    picture.dpi = state.dpi;
    if (state.channels == 3) {
        picture.rgb = std::move(pixels);
        return true;
    }
    // Alpha: laid on white paper.
    const std::size_t count = static_cast<std::size_t>(state.width) * state.height;
    picture.rgb.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned alpha = pixels[4 * i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 127 rounds to nearest. Black at alpha 128 gives (0 + 255 * 127 + 127) / 255 =
            // 127; alpha 255 keeps the colour and alpha 0 gives 255.
            picture.rgb[3 * i + c] = static_cast<uint8_t>((pixels[4 * i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return true;
}

PngFile::~PngFile() { Discard(); }

// Frees whatever exists, in any stage of a failed or abandoned write. A null file means there is
// nothing on disk to remove.
void PngFile::Discard() {
    if (state_ == nullptr) return;
    if (state_->png != nullptr) png_destroy_write_struct(&state_->png, &state_->info);
    if (state_->file != nullptr) {
        std::fclose(state_->file);
        std::remove(path_.c_str());
    }
    delete state_;
    state_ = nullptr;
}

bool PngFile::Fail(std::string& error) {
    // The message must be built before Discard, which deletes the state holding it.
    error = "cannot write " + path_ + ": " + (state_->message[0] != 0 ? state_->message : std::strerror(errno));
    Discard();
    return false;
}

bool PngFile::Open(const std::string& path, uint32_t width, uint32_t height, int channels, std::string& error) {
    // Opening again while a file is unfinished drops that file, under its old path, before path_
    // changes.
    Discard();
    path_ = path;
    state_ = new State;
    state_->file = std::fopen(path.c_str(), "wb");
    if (state_->file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        delete state_;
        state_ = nullptr;
        return false;
    }
    state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state_, OnError, OnWarning);
    if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
    if (state_->info == nullptr) {
        std::snprintf(state_->message, sizeof state_->message, "libpng could not start");
        return Fail(error);
    }
    if (!SetUp(state_, width, height, channels)) return Fail(error);
    return true;
}

// Needs an Open that succeeded and no failure since: Fail leaves state_ null.
bool PngFile::WriteRow(const uint8_t* row, std::string& error) {
    if (!Row(state_, row)) return Fail(error);
    return true;
}

bool PngFile::Close(std::string& error) {
    if (!End(state_)) return Fail(error);
    png_destroy_write_struct(&state_->png, &state_->info);
    // stdio may hold the last bytes until now, so a full disk can show only here; the result
    // decides whether the file stays.
    const bool closed = std::fclose(state_->file) == 0;
    state_->file = nullptr;
    if (!closed) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        std::remove(path_.c_str());
    }
    delete state_;
    state_ = nullptr;
    return closed;
}

}  // namespace inkband::inspect
