#include "printpath/stages/packing.h"

#include <cstring>

namespace inkband::printpath {

PlanePacker::PlanePacker(int bitsPerPixel, uint32_t width)
    : bits_(bitsPerPixel),
      width_(width),
      bytes_((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8 + 1, 0) {}

void PlanePacker::Pack(const unsigned char* levels, Span span, PlaneLine& line) {
    // The previous line's bytes go back to zero first: its span, and the
    // bytes before it, which the module rewrites in place when it packs
    // 3-level planes.
    if (dirtyLast_ >= 0) std::memset(bytes_.data(), 0, static_cast<std::size_t>(dirtyLast_) + 1);
    dirtyLast_ = -1;
    line = PlaneLine{};
    if (span.first > span.last) return;

    const int perByte = 8 / bits_;
    const int32_t firstByte = span.first / perByte;
    const int32_t lastByte = span.last / perByte;
    unsigned char* out = bytes_.data();
    const unsigned char* in = levels + static_cast<std::ptrdiff_t>(firstByte) * perByte;
    // Whole bytes: the pixels beyond the span are level 0 by the halftoner's
    // word, and beyond the line's end the last byte is padded with zeros.
    const auto width = static_cast<int32_t>(width_);
    for (int32_t byte = firstByte; byte <= lastByte; ++byte, in += perByte) {
        const int32_t pixel = byte * perByte;
        unsigned value = 0;
        if (pixel + perByte <= width) {
            switch (bits_) {
                case 1:
                    value = static_cast<unsigned>(in[0] << 7 | in[1] << 6 | in[2] << 5 | in[3] << 4 | in[4] << 3 |
                                                  in[5] << 2 | in[6] << 1 | in[7]);
                    break;
                case 2: value = static_cast<unsigned>(in[0] << 6 | in[1] << 4 | in[2] << 2 | in[3]); break;
                case 4: value = static_cast<unsigned>(in[0] << 4 | in[1]); break;
                default: value = in[0]; break;
            }
        } else {
            for (int i = 0; i < perByte && pixel + i < width; ++i) {
                value |= static_cast<unsigned>(in[i]) << (8 - bits_ * (i + 1));
            }
        }
        out[byte] = static_cast<unsigned char>(value);
    }
    dirtyLast_ = lastByte;
    line.data = out;
    line.pixelCount = static_cast<int16_t>(width_);
    line.leadingBlank = static_cast<int16_t>(span.first);
    line.trailingBlank = static_cast<int16_t>(width - 1 - span.last);
}

}  // namespace inkband::printpath
