/*
 * Builds and reads settings records through SetField and GetField, with `kChoiceFields` as the one
 * table that ties record offsets to ModeChoice members, so writing, reading and describing a
 * choice cover the same fields.
 */
#include "kit/settings.h"

#include <cstring>

#include "kit/mode_catalog.h"

namespace inkband::kit {

// Goes through uint16_t so that the shift works on plain bits: -2 becomes 0xFFFE and is stored as
// FE, FF. Both `offset` and `offset + 1` must lie inside the record.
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
    // Must come before the fields, which it would overwrite. A field left unset reads back as
    // 0xA5A5, which is -23131.
    std::memset(settings.bytes, 0xA5, sizeof settings.bytes);
    for (const ChoiceField& field : kChoiceFields) SetField(settings, field.offset, mode.*field.member);
    SetField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG, formFeedFlag);
    SetField(settings, OUTPUT_SETTINGS_LINE_WIDTH, lineWidth);
    return settings;
}

ModeChoice ChoiceOf(const JobSettings& settings) {
    ModeChoice choice;
    for (const ChoiceField& field : kChoiceFields) choice.*field.member = GetField(settings, field.offset);
    return choice;
}

std::string ChoiceText(const ModeChoice& choice) {
    std::string text;
    for (const ChoiceField& field : kChoiceFields) {
        if (!text.empty()) text += ", ";
        text += std::string(field.words) + " " + std::to_string(choice.*field.member);
    }
    return text;
}

ModeChoice ChoiceForEntry(char letter) {
    const CatalogEntry* entry = FindCatalogEntry(letter);
    return entry != nullptr ? entry->choice : ModeChoice{0, 0, 0, 1, 0, 0};
}

}  // namespace inkband::kit
