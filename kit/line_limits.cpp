#include "kit/line_limits.h"

namespace inkband::kit {

namespace {

int32_t CeilDiv(int32_t value, int32_t divisor) { return (value + divisor - 1) / divisor; }

// "4-bit C", "3-level packed K".
std::string DepthAndName(const CatalogEntry& entry, int plane) {
    const OutputPlane& output = entry.outputs[plane];
    const InputPlane& input = entry.inputs[output.inputPlane];
    const std::string depth = input.packed ? "3-level packed " : std::to_string(output.bitsPerPixel) + "-bit ";
    return depth + PlaneName(output.letter);
}

}  // namespace

int32_t WorstRecordBytes(int32_t lineBytes) {
    if (lineBytes <= 0) return 1;
    // A zero first byte costs a 2-byte prefix; the rest is coded in literal
    // groups of at most 126 bytes behind their control bytes; 0x80 ends it.
    return lineBytes + 2 + CeilDiv(lineBytes - 1, 126);
}

LineBytes OutputPlaneLineBytes(const CatalogEntry& entry, int plane, int32_t pixels) {
    if (pixels <= 0) return {0, 0};
    const OutputPlane& output = entry.outputs[plane];
    const InputPlane& input = entry.inputs[output.inputPlane];
    // The caller's bytes for the line.
    const int32_t inputBytes = CeilDiv(pixels * input.bitsPerPixel, 8);
    // Five 3-level pixels go to a byte: five input bytes make four, of
    // which only those holding a pixel of the line can hold ink.
    if (input.packed) return {CeilDiv(pixels, 5), CeilDiv(4 * inputBytes, 5)};
    if (!entry.tenPlanes) return {inputBytes, inputBytes};
    // A ten-plane output converts every pixel of the input bytes.
    const int32_t convertedPixels = inputBytes * (8 / input.bitsPerPixel);
    const int32_t bytes = CeilDiv(convertedPixels * output.bitsPerPixel, 8);
    return {bytes, bytes};
}

bool BandFits(int16_t linesPerBand, LineBytes bytes) {
    const int64_t band = kBandHeaderBytes + int64_t{linesPerBand - 1} * WorstRecordBytes(bytes.data) +
                         WorstRecordBytes(bytes.counted);
    return band <= kBandBufferBytes;
}

int32_t MaxLineBytes(int16_t linesPerBand) {
    int32_t bytes = (kBandBufferBytes - kBandHeaderBytes) / linesPerBand;
    while (bytes > 0 && !BandFits(linesPerBand, {bytes, bytes})) --bytes;
    return bytes;
}

LineLimit EntryLineLimit(const CatalogEntry& entry) {
    LineLimit limit{kMaxLineWidth, -1, 0};
    for (int plane = 0; plane < entry.outputPlaneCount; ++plane) {
        if (BandFits(entry.linesPerBand, OutputPlaneLineBytes(entry, plane, limit.pixels))) continue;
        // The widest line this plane takes: its bytes grow with the pixels.
        int32_t low = 0;
        int32_t high = limit.pixels;
        while (low < high) {
            const int32_t middle = (low + high + 1) / 2;
            if (BandFits(entry.linesPerBand, OutputPlaneLineBytes(entry, plane, middle))) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        limit = {low, plane, OutputPlaneLineBytes(entry, plane, low).data};
    }
    return limit;
}

std::string DescribeLineLimit(const CatalogEntry& entry) {
    const LineLimit limit = EntryLineLimit(entry);
    std::string text = std::string("entry ") + entry.letter + " takes lines of at most " +
                       std::to_string(limit.pixels) + " pixels";
    if (limit.limitingPlane < 0) return text + " (the settings' line width)";
    return text + ": its " + DepthAndName(entry, limit.limitingPlane) + " plane holds " +
           std::to_string(entry.linesPerBand) + " lines a band of up to " + std::to_string(MaxLineBytes(entry.linesPerBand)) +
           " bytes each in a band buffer of " + std::to_string(kBandBufferBytes) + " bytes";
}

}  // namespace inkband::kit
