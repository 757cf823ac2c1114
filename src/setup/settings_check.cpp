#include "setup/settings_check.h"

#include "setup/mode_table.h"

namespace inkband {

bool FormFeedRequested(const JobSettings& settings, int16_t settingsSize) noexcept {
    return settingsSize >= OUTPUT_SETTINGS_FORM_FEED_FLAG + 2 &&
           SettingsField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
}

int16_t CheckJobSettings(OutputContext& context, const JobSettings& settings, int16_t settingsSize) noexcept {
    if (settingsSize != OUTPUT_SETTINGS_SIZE) return OUTPUT_STATUS_BAD_ARGUMENT;
    const int index = ComputeModeIndex(settings);
    context.formFeedMode = FormFeedRequested(settings, settingsSize) ? 1 : 0;
    const ModeEntry* entry = NonEmptyMode(index);
    if (entry == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    // The band height is the page setup's to set; a form-feed job that ends
    // before any page still sends a job header, which must name a real one.
    context.linesPerBand = entry->linesPerBand;
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
