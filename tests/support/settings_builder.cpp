/*
 * Builds settings records byte by byte: MakeSettings lays down a pattern and then writes eight
 * fields through SetField, taking the mode fields from a ModeChoice such as ChoiceForEntry
 * returns.
 */
#include "support/settings_builder.h"

#include <cstring>

namespace inkband::test {

void SetField(JobSettings& settings, int offset, int16_t value) {
    // Going through uint16_t makes the shift well defined for negative values: -2 becomes FE FF,
    // on a host of either byte order.
    const auto v = static_cast<uint16_t>(value);
    settings.bytes[offset] = static_cast<unsigned char>(v & 0xFF);
    settings.bytes[offset + 1] = static_cast<unsigned char>(v >> 8);
}

JobSettings MakeSettings(const ModeChoice& mode, int16_t lineWidth, int16_t formFeedFlag) {
    JobSettings settings;
    // Bytes the module does not read hold a pattern, not zeros, so that a
    // read of the wrong field shows.
    std::memset(settings.bytes, 0xA5, sizeof settings.bytes);
    // These writes must follow the memset. A field left out would read as A5A5, which is -23131.
    SetField(settings, OUTPUT_SETTINGS_GROUP_CODE, mode.groupCode);
    SetField(settings, OUTPUT_SETTINGS_OPTION_A, mode.optionA);
    SetField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG, formFeedFlag);
    SetField(settings, OUTPUT_SETTINGS_GRADE_CODE, mode.gradeCode);
    SetField(settings, OUTPUT_SETTINGS_OPTION_B, mode.optionB);
    SetField(settings, OUTPUT_SETTINGS_OPTION_C, mode.optionC);
    SetField(settings, OUTPUT_SETTINGS_OPTION_D, mode.optionD);
    SetField(settings, OUTPUT_SETTINGS_LINE_WIDTH, lineWidth);
    return settings;
}

// Values follow the member order of ModeChoice: groupCode, optionA, gradeCode, optionB, optionC,
// optionD. Some entries differ in one field only, as B and F do in optionC or K and L in optionA.
ModeChoice ChoiceForEntry(char entry) {
    switch (entry) {
        case 'A': return {0, 0, 15, 1, 0, 0};
        case 'B': return {0, 0, 10, 1, 0, 0};
        case 'C': return {0, 0, 5, 1, 0, 0};
        case 'D': return {0, 1, 15, 1, 0, 0};
        case 'E': return {0, 1, 10, 1, 0, 0};
        case 'F': return {0, 0, 10, 1, 1, 0};
        case 'G': return {7, 0, 10, 1, 0, 0};
        case 'H': return {28, 0, 10, 1, 0, 0};
        case 'I': return {27, 0, 10, 1, 0, 0};
        case 'J': return {36, 0, 10, 1, 0, 0};
        case 'K': return {41, 0, 5, 1, 0, 0};
        case 'L': return {41, 1, 5, 1, 0, 0};
        case 'M': return {42, 0, 10, 1, 0, 0};
        case 'N': return {51, 0, 0, 1, 0, 0};
        default: return {0, 0, 0, 1, 0, 0};  // an empty entry
    }
}

}  // namespace inkband::test
