/*
 * Decodes a finished stream and compares it, plane by plane and line by line, with what the source
 * page should have produced. ExpectedLine rebuilds a line's bytes from the page one pixel at a
 * time, and CheckStream compares both sides without their trailing zero bytes, returning the first
 * mismatch as text. The comparison runs both ways: page data absent from the stream fails, and so
 * does stream data that the page does not have.
 */
#include "page_check.h"

#include "decoder/stream_decoder.h"

namespace inkband::bench {

namespace {

// Pixels are packed from the top bits down: at 2 bits, x = 5 lies in byte 1 at shift 8 - 2 * (1 +
// 1) = 4. The depth has to divide 8, since no pixel is read across two bytes.
int PixelOf(const unsigned char* line, int x, int bits) {
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    return (line[x / perByte] >> shift) & ((1 << bits) - 1);
}

// What the printer must receive for output plane `j` of line `y`, before
// trailing zero bytes are cut off.
std::vector<unsigned char> ExpectedLine(const Page& page, int j, int y) {
    const kit::CatalogEntry& entry = *page.entry;
    const kit::OutputPlane& output = entry.outputs[j];
    const PlaneImage& plane = page.planes[static_cast<std::size_t>(output.inputPlane)];
    const unsigned char* line = plane.Line(y);
    if (entry.tenPlanes) {
        const int bits = output.bitsPerPixel;
        std::vector<unsigned char> bytes(static_cast<std::size_t>((page.width * bits + 7) / 8), 0);
        for (int x = 0; x < page.width; ++x) {
            // The pixel is read at the input plane's depth but stored at the output's, so its
            // position is worked out again below.
            const unsigned code = kit::OutputCode(entry, j, static_cast<unsigned>(PixelOf(line, x, plane.bitsPerPixel)));
            const int shift = 8 - bits * (x % (8 / bits) + 1);
            bytes[static_cast<std::size_t>(x / (8 / bits))] |= static_cast<unsigned char>(code << shift);
        }
        return bytes;
    }
    if (entry.inputs[output.inputPlane].packed) {
        // Base 3, five pixels a byte, the first the most significant digit;
        // a group holding a 3 is 0.
        std::vector<unsigned char> bytes(static_cast<std::size_t>((page.width + 4) / 5), 0);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            int value = 0;
            bool three = false;
            for (int k = 0; k < 5; ++k) {
                const int x = static_cast<int>(5 * n) + k;
                // Pixels past the right edge count as 0 yet keep their digit, so a last group of
                // just 1, 2 gives 81 + 54 = 135. The largest group, five 2s, gives 242 and fits a
                // byte.
                const int pixel = x < page.width ? PixelOf(line, x, 2) : 0;
                three = three || pixel == 3;
                value = value * 3 + pixel;
            }
            bytes[n] = static_cast<unsigned char>(three ? 0 : value);
        }
        return bytes;
    }
    return {line, line + plane.stride};
}

}  // namespace

std::string CheckStream(const Page& page, const std::vector<unsigned char>& stream) {
    const decoder::StreamDecode decoded = decoder::DecodeStream(stream.data(), stream.size());
    if (!decoded.ok) return "the stream breaks the wire format at byte " + std::to_string(decoded.errorOffset) + ": " + decoded.error;
    if (decoded.pages.size() != 1) return "the stream holds " + std::to_string(decoded.pages.size()) + " pages";
    const auto& planes = decoded.pages[0].planes;
    const kit::CatalogEntry& entry = *page.entry;
    for (int j = 0; j < entry.outputPlaneCount; ++j) {
        const unsigned char letter = entry.outputs[j].letter;
        const auto found = planes.find(letter);
        std::size_t linesWithData = 0;
        for (int y = 0; y < page.lines; ++y) {
            const std::vector<unsigned char> expected = ExpectedLine(page, j, y);
            const decoder::Line trimmed = decoder::TrimTrailingZeros(expected.data(), expected.size());
            const decoder::Line* got = nullptr;
            if (found != planes.end()) {
                const auto line = found->second.find(y);
                if (line != found->second.end()) got = &line->second;
            }
            // A line the decoder does not list and one it lists without bytes both count as blank.
            const bool gotData = got != nullptr && !got->empty();
            if (trimmed.empty() != !gotData || (gotData && *got != trimmed)) {
                return "output plane " + std::to_string(j) + " line " + std::to_string(y) + " differs from the page";
            }
            linesWithData += gotData;
        }
        if (found != planes.end()) {
            // Each line of the page has matched by now, so a higher count here can only come from
            // line numbers outside the page.
            std::size_t decodedWithData = 0;
            for (const auto& [number, bytes] : found->second) decodedWithData += !bytes.empty();
            if (decodedWithData != linesWithData) return "output plane " + std::to_string(j) + " holds lines not on the page";
        }
    }
    for (const auto& [letter, lines] : planes) {
        bool known = false;
        for (int j = 0; j < entry.outputPlaneCount; ++j) known = known || entry.outputs[j].letter == letter;
        if (!known && !lines.empty()) return "the stream holds a plane the entry does not have";
    }
    return "";
}

}  // namespace inkband::bench
