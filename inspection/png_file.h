// A PNG file written a row at a time with libpng: 8-bit grey or RGB. A file
// that is not closed whole is removed, so no half picture stays behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace inkband::inspect {

class PngFile {
public:
    PngFile() = default;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    ~PngFile();

    // Creates `path` for a picture of width x height pixels, 1 (grey) or 3
    // (RGB) bytes a pixel. Errors name the file and the reason.
    bool Open(const std::string& path, uint32_t width, uint32_t height, int channels, std::string& error);
    // The next row: width * channels bytes.
    bool WriteRow(const uint8_t* row, std::string& error);
    // After the last row.
    bool Close(std::string& error);

    struct State;  // the file and libpng's records

private:
    bool Fail(std::string& error);
    void Discard();

    State* state_ = nullptr;
    std::string path_;
};

}  // namespace inkband::inspect
