// Settings records as a driver core builds them: the fields the module
// reads, written little-endian into a 436-byte JobSettings; every other byte
// holds a pattern, so that a read of the wrong field shows.
#pragma once

#include <cstdint>
#include <string>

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

    bool operator==(const ModeChoice&) const = default;
};

// Each selecting field once: where it lies in the settings record, its
// member of ModeChoice, and its names: in messages ("option A"), as a
// command-line option ("option-a", given as --option-a) and as a print
// queue's option ("InkbandOptionA").
struct ChoiceField {
    int offset;
    int16_t ModeChoice::*member;
    const char* words;
    const char* option;
    const char* queueOption;
};

inline constexpr ChoiceField kChoiceFields[6] = {
    {OUTPUT_SETTINGS_GROUP_CODE, &ModeChoice::groupCode, "group", "group", "InkbandGroup"},
    {OUTPUT_SETTINGS_OPTION_A, &ModeChoice::optionA, "option A", "option-a", "InkbandOptionA"},
    {OUTPUT_SETTINGS_GRADE_CODE, &ModeChoice::gradeCode, "grade", "grade", "InkbandGrade"},
    {OUTPUT_SETTINGS_OPTION_B, &ModeChoice::optionB, "option B", "option-b", "InkbandOptionB"},
    {OUTPUT_SETTINGS_OPTION_C, &ModeChoice::optionC, "option C", "option-c", "InkbandOptionC"},
    {OUTPUT_SETTINGS_OPTION_D, &ModeChoice::optionD, "option D", "option-d", "InkbandOptionD"},
};

JobSettings MakeSettings(const ModeChoice& mode, int16_t lineWidth = 64, int16_t formFeedFlag = 0);

// Writes one 16-bit little-endian field; reads one.
void SetField(JobSettings& settings, int offset, int16_t value);
int16_t GetField(const JobSettings& settings, int offset);

// The choice a settings record makes.
ModeChoice ChoiceOf(const JobSettings& settings);

// "group 0, option A 0, grade 15, option B 1, option C 0, option D 0".
std::string ChoiceText(const ModeChoice& choice);

// The choice that selects entry `letter` 'A'..'N' (mode_catalog.h); for any
// other letter one that selects an empty entry.
ModeChoice ChoiceForEntry(char letter);

}  // namespace inkband::kit
