// The printer's run-length format: a control byte c 0x00..0x7F is a literal
// of c + 1 bytes; c 0x81..0xFF repeats the next byte 257 - c times (2..128).
// 0x80 is never a group; it ends a line record.
#pragma once

#include <cstdint>

namespace inkband {

// Largest input of one EncodeRuns call.
inline constexpr int32_t kMaxRunInput = 32767;

// Worst-case output of EncodeRuns for n input bytes: n + ceil(n / 126).
constexpr int32_t EncodedBound(int32_t n) noexcept { return n <= 0 ? 0 : n + (n + 125) / 126; }

// Codes n bytes (n <= 32767) of `input` into `output`, which has room for
// EncodedBound(n) bytes and does not overlap the input. Returns the bytes
// written.
uint16_t EncodeRuns(unsigned char* output, const unsigned char* input, uint16_t n) noexcept;

}  // namespace inkband
