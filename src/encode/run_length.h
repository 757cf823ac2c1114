// The run-length coder of the printer's line records (core/wire_format.h has
// the groups).
#pragma once

#include <cstdint>

namespace inkband {

// Largest input of one EncodeRuns call.
inline constexpr int32_t kMaxRunInput = 32767;

// Worst-case output of EncodeRuns for n input bytes: n + ceil(n / 126).
constexpr int32_t EncodedBound(int32_t n) noexcept { return n <= 0 ? 0 : n + (n + 125) / 126; }

// Codes n bytes (n <= 32767) of `input` into `output`, which has room for
// EncodedBound(n) bytes and does not overlap the input. Returns the bytes
// written. Reads no byte outside input[0, n) and writes none outside
// output[0, EncodedBound(n)); the bytes after the groups it returns may be
// overwritten.
uint16_t EncodeRuns(unsigned char* output, const unsigned char* input, uint16_t n) noexcept;

// The same coder a run at a time, the groups' rules followed literally: the
// reference for EncodeRuns, which must give the same bytes for every input.
uint16_t EncodeRunsPlain(unsigned char* output, const unsigned char* input, uint16_t n) noexcept;

}  // namespace inkband
