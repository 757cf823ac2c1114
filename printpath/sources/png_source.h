// A PNG image as a one-page raster source, read with libpng a row at a time:
// greyscale images as 8-bit sW, all others as 8-bit sRGB, transparency laid
// on white paper, the image's own resolution when it states one. Interlaced
// images can only be had whole, so they alone are held in memory.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

class PngSource : public RasterSource {
public:
    // `name` names the image in messages (the path when empty).
    explicit PngSource(std::string path, std::string name = "");
    ~PngSource() override;
    PngSource(const PngSource&) = delete;
    PngSource& operator=(const PngSource&) = delete;

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

    struct Reader;  // libpng's state

private:
    SourceStatus Open(PageFormat& format);

    std::string path_;
    std::string name_;
    std::unique_ptr<Reader> reader_;
    bool done_ = false;
    PageFormat format_;
    uint32_t line_ = 0;
};

}  // namespace inkband::printpath
