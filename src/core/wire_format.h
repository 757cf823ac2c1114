// The bytes of a band command: its header and the line records of its body.
//
// Band command (one per plane and band):
//   +----+----+----+--------+--------+----------------------------------+
//   | 1B | 28 | 46 | len lo | len hi | body: one line record a line     |
//   +----+----+----+--------+--------+----------------------------------+
//     0    1    2    3        4         len = body bytes, little-endian
//
// Line record:
//   blank line       80
//   line with data   groups for the zero bytes before the first non-zero
//                    byte, groups for the bytes up to the last non-zero
//                    byte, then 80; trailing zero bytes are not coded
//
// Run-length groups (a control byte, then its bytes):
//   00..7F  c        literal: the next c + 1 bytes (1 to 128) as they are
//   81..FF  c  b     repeat: b, 257 - c times (2 to 128)
//   80               never a group: it ends the record
#pragma once

#include <cstdint>

namespace inkband {

inline constexpr unsigned char kRecordEnd = 0x80;

inline constexpr int32_t kMaxLiteralBytes = 128;  // control 0x7F
inline constexpr int32_t kMaxRepeatBytes = 128;   // control 0x81
inline constexpr int32_t kMinRepeatBytes = 2;     // control 0xFF

// Control byte of a literal of `bytes` bytes (1..128), and of a repeat of
// `bytes` bytes (2..128).
constexpr unsigned char LiteralControl(int32_t bytes) noexcept { return static_cast<unsigned char>(bytes - 1); }
constexpr unsigned char RepeatControl(int32_t bytes) noexcept { return static_cast<unsigned char>(257 - bytes); }

inline constexpr int kBandHeaderBytes = 5;
inline constexpr int kBandLengthOffset = 3;  // little-endian body length at bytes 3 and 4
inline constexpr unsigned char kBandHeader[kBandHeaderBytes] = {0x1B, 0x28, 0x46, 0x00, 0x00};

static_assert(LiteralControl(kMaxLiteralBytes) == 0x7F && RepeatControl(kMaxRepeatBytes) == 0x81 &&
              RepeatControl(kMinRepeatBytes) == 0xFF);

}  // namespace inkband
