// The printer commands outside the band commands, and their writers. Each
// command goes into an empty command block of its own.
//
// Every command but the form feed has the form
//   +----+----+--------+---------+---------+--------------------+
//   | 1B | 28 | letter | len lo  | len hi  | len parameter bytes |
//   +----+----+--------+---------+---------+--------------------+
// with a little-endian parameter length.
#pragma once

#include <cstdint>

#include "core/output_context.h"

namespace inkband {

inline constexpr int kJobHeaderBytes = 12;
inline constexpr int kRasterSkipBytes = 7;
inline constexpr int32_t kMaxSkipPerCommand = 32767;
inline constexpr unsigned char kFormFeed = 0x0C;

// Plane-set codes (`lastPlaneSet`).
enum PlaneSetCode : int16_t {
    kPlaneSetNone = 0,
    kPlaneSetK = 1,
    kPlaneSetSmallK = 2,
    kPlaneSetBothK = 3,
    kPlaneSetFull = 4,
};

// Job header:
//   1B 28 49 01 00 01   ESC ( I
//   1B 28 4A 01 00 nn   ESC ( J, nn = linesPerBand (08 or 10)
void WriteJobHeader(const OutputContext& context, OutputBlock& block) noexcept;

// Raster skip over `count` bands (1..32767):
//   1B 28 65 02 00 hh ll   count big-endian
// Writes nothing and returns 0 for a count of 0 or below; else returns 7.
int WriteRasterSkip(int16_t count, unsigned char* destination) noexcept;

// Commands needed to skip `bands` bands (one per 32767 or part of it).
int32_t RasterSkipCommands(int32_t bands) noexcept;

// Sends a skip of `bands` bands as commands of at most 32767, each in a
// reserved command block and a chunk of its own. Nothing for 0 or below.
void EmitRasterSkip(OutputContext& context, int32_t bands) noexcept;

// Plane-set command:
//   1B 28 4C nn 00 letters   nn plane letters
// for code 1 (K), 2 (k), 3 (K k) or 4 (the layout's full set). Writes
// nothing for a code or layout that names no command.
void WritePlaneSet(int16_t code, int16_t planeLayout, OutputBlock& block) noexcept;

// Form feed: the single byte 0C.
void WriteFormFeed(OutputBlock& block) noexcept;

}  // namespace inkband
