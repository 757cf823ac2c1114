#include "kit/settings.h"

#include <cstring>

#include "kit/mode_catalog.h"

namespace inkband::kit {

void SetField(JobSettings& settings, int offset, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    settings.bytes[offset] = static_cast<unsigned char>(v & 0xFF);
    settings.bytes[offset + 1] = static_cast<unsigned char>(v >> 8);
}

int16_t GetField(const JobSettings& settings, int offset) {
    return static_cast<int16_t>(settings.bytes[offset] | (settings.bytes[offset + 1] << 8));
}

JobSettings MakeSettings(const ModeChoice& mode, int16_t lineWidth, int16_t formFeedFlag) {
    JobSettings settings;
    std::memset(settings.bytes, 0xA5, sizeof settings.bytes);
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

ModeChoice ChoiceForEntry(char letter) {
    const CatalogEntry* entry = FindCatalogEntry(letter);
    return entry != nullptr ? entry->choice : ModeChoice{0, 0, 0, 1, 0, 0};
}

}  // namespace inkband::kit
