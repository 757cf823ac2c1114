// A JPEG image as a one-page raster source, read with libjpeg a row at a
// time: greyscale images as 8-bit sW, colour ones as 8-bit sRGB (CMYK and
// YCCK JPEGs turned to RGB as ink on white paper), the image's own
// resolution when its JFIF header states one.
#pragma once

#include <memory>
#include <string>

#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

class JpegSource : public RasterSource {
public:
    // `name` names the image in messages (the path when empty).
    explicit JpegSource(std::string path, std::string name = "");
    ~JpegSource() override;
    JpegSource(const JpegSource&) = delete;
    JpegSource& operator=(const JpegSource&) = delete;

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

    struct Reader;  // libjpeg's state

private:
    std::string path_;
    std::string name_;
    std::unique_ptr<Reader> reader_;
    bool done_ = false;
    PageFormat format_;
    uint32_t line_ = 0;
};

}  // namespace inkband::printpath
