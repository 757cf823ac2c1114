#include "inspection/png_file.h"

#include <png.h>

#include <cerrno>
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
    char message[256] = {};
};

namespace {

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngFile::State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Writes through stdio, so that a failure carries the system's reason.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngFile::State*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, state->file) != length) png_error(png, std::strerror(errno));
}

void FlushData(png_structp png) {
    auto* state = static_cast<PngFile::State*>(png_get_io_ptr(png));
    if (std::fflush(state->file) != 0) png_error(png, std::strerror(errno));
}

bool SetUp(PngFile::State* state, uint32_t width, uint32_t height, int channels) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_write_fn(state->png, state, WriteData, FlushData);
    png_set_user_limits(state->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Dithered planes gain little from row filters, which would double the time.
    png_set_filter(state->png, 0, PNG_FILTER_NONE);
    png_set_IHDR(state->png, state->info, width, height, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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

}  // namespace

PngFile::~PngFile() { Discard(); }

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
    error = "cannot write " + path_ + ": " + (state_->message[0] != 0 ? state_->message : std::strerror(errno));
    Discard();
    return false;
}

bool PngFile::Open(const std::string& path, uint32_t width, uint32_t height, int channels, std::string& error) {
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

bool PngFile::WriteRow(const uint8_t* row, std::string& error) {
    if (!Row(state_, row)) return Fail(error);
    return true;
}

bool PngFile::Close(std::string& error) {
    if (!End(state_)) return Fail(error);
    png_destroy_write_struct(&state_->png, &state_->info);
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
