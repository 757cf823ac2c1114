// A TIFF file as a raster source, each of its images a page, read with
// libtiff a band of rows at a time (whatever its layout: strips or tiles,
// any photometric interpretation libtiff turns into RGBA) as 8-bit sRGB,
// transparency laid on white paper, the image's own resolution when it
// states one. Images up to 1,000,000 pixels wide, as libpng takes PNGs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

class TiffSource : public RasterSource {
public:
    // `name` names the file in messages (the path when empty).
    explicit TiffSource(std::string path, std::string name = "");
    ~TiffSource() override;
    TiffSource(const TiffSource&) = delete;
    TiffSource& operator=(const TiffSource&) = delete;

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

    struct Reader;  // libtiff's state

private:
    std::string path_;
    std::string name_;
    std::unique_ptr<Reader> reader_;
    int page_ = 0;  // images begun
    PageFormat format_;
    uint32_t line_ = 0;
};

}  // namespace inkband::printpath
