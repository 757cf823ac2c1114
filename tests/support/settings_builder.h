// Settings records for tests: the fields the module reads, written
// little-endian into a 436-byte JobSettings.
#pragma once

#include <cstdint>

#include "inkband/output.h"

namespace inkband::test {

struct ModeChoice {
    int16_t groupCode = 0;
    int16_t optionA = 0;
    int16_t gradeCode = 15;
    int16_t optionB = 1;
    int16_t optionC = 0;
    int16_t optionD = 0;
};

JobSettings MakeSettings(const ModeChoice& mode, int16_t lineWidth = 64, int16_t formFeedFlag = 0);

// Writes one 16-bit little-endian field.
void SetField(JobSettings& settings, int offset, int16_t value);

// A choice of fields that selects each of the fourteen distinct entries A..N.
ModeChoice ChoiceForEntry(char entry);

}  // namespace inkband::test
