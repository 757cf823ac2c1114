#include "setup/settings_check.h"

#include "interface/call_order.h"
#include "setup/mode_table.h"

namespace inkband {

int16_t CheckJobSettings(OutputContext& context, const JobSettings* settings, int16_t settingsSize) noexcept {
    // One settings check per context, right after it was opened.
    if (context.sequence == nullptr || context.sequence->state != 1) return OUTPUT_STATUS_NOT_IN_TABLE;
    if (settings == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;

    // The form-feed flag switches the job's call-order table before anything
    // else is checked, and the switch stays even when the record is refused.
    // It is read only when the declared record reaches that far.
    const bool flagInRecord = settingsSize >= OUTPUT_SETTINGS_FORM_FEED_FLAG + 2;
    const bool formFeed = flagInRecord && SettingsField(*settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
    if (formFeed) {
        context.sequence->tableSelect = 1;
        context.sequence->state = 9;
    }
    const int16_t order = CheckSequence(context.sequence, kOpInitTwo);
    if (order < 0) return order;
    if (settingsSize != OUTPUT_SETTINGS_SIZE) return OUTPUT_STATUS_BAD_ARGUMENT;

    const int index = ComputeModeIndex(*settings);
    context.formFeedMode = formFeed ? 1 : 0;
    const ModeEntry* entry = NonEmptyMode(index);
    if (entry == nullptr) return OUTPUT_STATUS_BAD_ARGUMENT;
    // The band height is the page setup's to set; a form-feed job that ends
    // before any page still sends a job header, which must name a real one.
    context.linesPerBand = entry->linesPerBand;
    AdvanceSequence(context.sequence, kOpInitTwo);
    return OUTPUT_STATUS_OK;
}

}  // namespace inkband
