#include "caller_line.h"

#include <cstring>

#include "pixel_fill.h"

namespace inkband::fuzz {

namespace {

using test::GuardedBuffer;

// A plane wider than the pixel budget left narrows to this many pixels.
constexpr int16_t kNarrowedPixels = 64;
// Lines whose planes hold at most this many bytes each fill no band block
// (16 records of 2,048 bytes with their coding overhead stay below 62,464),
// and the first line of a band fits whatever its width (a 32,767-pixel 4-bit
// line codes to under 17,000 bytes): only a later line of a band that holds
// a wider line, or is one, may be refused as not fitting.
constexpr std::size_t kAlwaysFitsBytes = 2048;

}  // namespace

void CallerBytes::Take() {
    copy.clear();
    for (const auto& [bytes, size] : regions) copy.insert(copy.end(), bytes, bytes + size);
}

bool CallerBytes::Unchanged() const {
    std::size_t offset = 0;
    for (const auto& [bytes, size] : regions) {
        if (size > 0 && std::memcmp(bytes, copy.data() + offset, size) != 0) return false;
        offset += size;
    }
    return true;
}

void BuildLine(const LineRequest& request, const LineFormat& format, std::size_t& pixelBudget, CallerLine& line) {
    line.buffers.held.reserve(kMaxPlaneLines + 1);  // `previous` stays valid
    RasterLine record{};
    record.lineNumber = request.lineNumber;
    record.reserved = 0x5A5A5A5A;
    const GuardedBuffer* previous = nullptr;
    for (int i = 0; i < request.planeCount; ++i) {
        PlaneRequest plane = request.planes[i];
        const kit::InputPlane& planeFormat = format.planes[i];
        const auto bits = static_cast<std::size_t>(planeFormat.bitsPerPixel);
        auto bytesFor = [&](int32_t pixels) { return pixels <= 0 ? std::size_t{0} : (static_cast<std::size_t>(pixels) * bits + 7) / 8; };
        if (plane.fill != kNullData && bytesFor(plane.pixelCount) > pixelBudget) {
            plane.pixelCount = plane.pixelCount < kNarrowedPixels ? plane.pixelCount : kNarrowedPixels;
            plane.leadingBlank = 0;
            plane.trailingBlank = 0;
        }
        PlaneLine& out = record.planes[i];
        out.pixelCount = plane.pixelCount;
        out.leadingBlank = plane.leadingBlank;
        out.trailingBlank = plane.trailingBlank;
        out.reserved = 0x5A5A;
        if (plane.fill == kNullData) continue;

        const int32_t count = plane.pixelCount, leading = plane.leadingBlank, trailing = plane.trailingBlank;
        const bool plausible = count >= 0 && leading >= 0 && trailing >= 0 && leading + trailing <= count &&
                               !(format.tenPlanes && count > format.pageWidth);
        line.implausible = line.implausible || !plausible;
        line.wide = line.wide || bytesFor(count) > kAlwaysFitsBytes;
        // The buffer ends with the byte of the last declared pixel, or
        // with the line; counts the module must refuse get none at all.
        std::size_t size = 0;
        if (plausible) size = plane.wholeLine ? bytesFor(count) : count - trailing > leading ? bytesFor(count - trailing) : 0;
        pixelBudget -= size < pixelBudget ? size : pixelBudget;

        if (plane.fill == kSharedBuffer && previous != nullptr && previous->size == size) {
            out.data = previous->bytes;
            continue;
        }
        unsigned char* bytes = line.buffers.Add(nullptr, size, plane.guardBefore ? test::Guard::kBefore : test::Guard::kAfter);
        FillPixels(bytes, size, plane, planeFormat);
        out.data = bytes;
        line.before.Add(bytes, size);
        previous = &line.buffers.held.back();
    }
    const std::size_t recordBytes = offsetof(RasterLine, planes) + sizeof(PlaneLine) * static_cast<std::size_t>(request.planeCount);
    line.record = reinterpret_cast<const RasterLine*>(line.buffers.Add(reinterpret_cast<const unsigned char*>(&record), recordBytes));
    line.before.Add(reinterpret_cast<const unsigned char*>(line.record), recordBytes);
}

}  // namespace inkband::fuzz
