// A PNG file written a row at a time with libpng: 8-bit grey or RGB. A file
// that is not closed whole is removed, so no half picture stays behind.
// And a PNG read whole as 8-bit RGB, for a comparison.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// A picture held whole: `width` x `height` pixels, 3 bytes (sRGB) a pixel,
// row after row.
struct RgbPicture {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> rgb;
    // The resolution the file states (pHYs, the same both ways), to a whole
    // dpi when within 0.05 of one; 0 when it states none.
    double dpi = 0;
};

// Reads any PNG (grey, palette, RGB, with or without alpha, 1 to 16 bits)
// as 8-bit sRGB, the colour gamma and profile chunks not applied; a pixel
// with alpha is laid on white paper. Refuses a picture of more than
// `maxPixels` pixels before reading its rows. Errors name the file and the
// reason.
bool ReadPng(const std::string& path, int64_t maxPixels, RgbPicture& picture, std::string& error);

}  // namespace inkband::inspect
