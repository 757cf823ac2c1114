// The constant mode table: 576 entries selected by six settings fields. An
// entry fixes a job's planes, their levels and bit depths, the band height,
// the packing of 3-level planes and the ten-plane split.
#pragma once

#include <array>
#include <cstdint>

#include "inkband/output.h"

namespace inkband {

struct PlaneFormat {
    int16_t levels;
    int16_t bitsPerPixel;  // only the low five bits count: 1, 2, 4, or 0 (absent)
};

struct ModeEntry {
    PlaneFormat planeFormats[6];
    int16_t planeLayout;   // 0 marks an empty entry
    int16_t linesPerBand;  // 8 or 16
    int16_t packingKind;   // 1 as captured, 2 pack 3-level 2-bit planes, 3 pack 5/6-level 4-bit planes
    int16_t splitVariant;  // ten-plane conversion tables: 1 or 2; else 0
};

inline constexpr int kModeCount = 576;
inline constexpr int kGroupCount = 18;

extern const std::array<ModeEntry, kModeCount> kModeTable;

// Group number 0..17 of a group code, or 255 for any other code.
int MapGroupCode(int16_t groupCode) noexcept;

// Index of the entry that `settings` select, or -1 when a selecting field
// holds a value outside those the table is laid out for.
int ComputeModeIndex(const JobSettings& settings) noexcept;

// The entry at `index`, or null for -1 and for empty entries.
const ModeEntry* NonEmptyMode(int index) noexcept;

// Settings fields, read little-endian from the caller's record.
int16_t SettingsField(const JobSettings& settings, int offset) noexcept;

}  // namespace inkband
