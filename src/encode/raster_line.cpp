#include "encode/raster_line.h"

#include <cstddef>

#include "core/byte_order.h"

namespace inkband {

CallerLine ReadRasterLine(const RasterLine* line, int planeCount) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line);
    // Each plane is written once, the ones the record does not hold as
    // empty plane lines: clearing the whole record first costs a line more
    // than reading it.
    CallerLine result;
    result.lineNumber = LoadLeS32(bytes + offsetof(RasterLine, lineNumber));
    for (int i = 0; i < 5; ++i) {
        if (i >= planeCount) {
            result.planes[i] = CallerPlane{};
            continue;
        }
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
