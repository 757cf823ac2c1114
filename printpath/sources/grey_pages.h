// The pages of an 8-bit chunky source in grey: sRGB and RGB pages become
// 8-bit sW by their luminance ((77 r + 150 g + 29 b) / 256, the weights the
// colour stage's darkness uses); grey pages pass as they are. For a print
// queue whose colour model is grey, whatever the image's own colours.
#pragma once

#include <memory>
#include <vector>

#include "printpath/sources/raster_source.h"

namespace inkband::printpath {

class GreyPagesSource : public RasterSource {
public:
    explicit GreyPagesSource(std::unique_ptr<RasterSource> pages);

    SourceStatus NextPage(PageFormat& format) override;
    bool ReadLine(unsigned char* line) override;

private:
    std::unique_ptr<RasterSource> pages_;
    bool convert_ = false;
    PageFormat format_;
    std::vector<unsigned char> colour_;  // a line of the page in colour
};

}  // namespace inkband::printpath
