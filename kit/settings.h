// Settings records as a driver core builds them: the fields the module
// reads, written little-endian into a 436-byte JobSettings; every other byte
// holds a pattern, so that a read of the wrong field shows.
#pragma once

#include <cstdint>

#include "inkband/output.h"

namespace inkband::kit {

// The six fields that select a mode entry.
struct ModeChoice {
    int16_t groupCode = 0;
    int16_t optionA = 0;
    int16_t gradeCode = 15;
    int16_t optionB = 1;
    int16_t optionC = 0;
    int16_t optionD = 0;
};

JobSettings MakeSettings(const ModeChoice& mode, int16_t lineWidth = 64, int16_t formFeedFlag = 0);

// Writes one 16-bit little-endian field; reads one.
void SetField(JobSettings& settings, int offset, int16_t value);
int16_t GetField(const JobSettings& settings, int offset);

// The choice that selects entry `letter` 'A'..'N' (mode_catalog.h); for any
// other letter one that selects an empty entry.
ModeChoice ChoiceForEntry(char letter);

}  // namespace inkband::kit
