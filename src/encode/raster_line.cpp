#include "encode/raster_line.h"

#include <cstddef>

#include "core/byte_order.h"

namespace inkband {

CallerLine ReadRasterLine(const RasterLine* line, int planeCount) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line);
    CallerLine result{};
    result.lineNumber = LoadLeS32(bytes + offsetof(RasterLine, lineNumber));
    for (int i = 0; i < planeCount && i < 5; ++i) {
        const unsigned char* plane = bytes + offsetof(RasterLine, planes) + sizeof(PlaneLine) * static_cast<std::size_t>(i);
        result.planes[i].data = reinterpret_cast<unsigned char*>(
            static_cast<std::uintptr_t>(LoadLe64(plane + offsetof(PlaneLine, data))));
        result.planes[i].pixelCount = LoadLeS16(plane + offsetof(PlaneLine, pixelCount));
        result.planes[i].leadingBlank = LoadLeS16(plane + offsetof(PlaneLine, leadingBlank));
        result.planes[i].trailingBlank = LoadLeS16(plane + offsetof(PlaneLine, trailingBlank));
    }
    return result;
}

}  // namespace inkband
