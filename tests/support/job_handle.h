// An open output context for a test, closed when the test ends, with the
// allocation counters of the test build at hand.
#pragma once

#include <gtest/gtest.h>

#include "core/output_context.h"
#include "inkband/output.h"
#include "kit/settings.h"
#include "platform/allocation_hooks.h"

namespace inkband::test {

struct JobHandle {
    OutputContext* handle = nullptr;
    long liveBefore = 0;

    JobHandle() {
        hooks::StopFailingAllocations();
        liveBefore = hooks::LiveAllocations();
        EXPECT_EQ(OutputOpen(&handle), OUTPUT_STATUS_OPENED);
    }
    ~JobHandle() {
        OutputClose(&handle);
        hooks::StopFailingAllocations();
        EXPECT_EQ(hooks::LiveAllocations(), liveBefore) << "the job leaked";
    }
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;

    OutputContext& context() { return *handle; }
    int16_t state() const { return handle->sequence->state; }
    int16_t table() const { return handle->sequence->tableSelect; }
};

// A job whose settings, for mode entry `entry`, have been checked.
struct CheckedJob : JobHandle {
    JobSettings settings;

    explicit CheckedJob(char entry, int16_t lineWidth = 64, int16_t formFeedFlag = 0)
        : settings(kit::MakeSettings(kit::ChoiceForEntry(entry), lineWidth, formFeedFlag)) {
        EXPECT_EQ(OutputInitTwo(&handle, &settings, OUTPUT_SETTINGS_SIZE), OUTPUT_STATUS_OK);
    }
    int16_t InitPart() { return OutputInitPart(&handle, &settings); }
};

}  // namespace inkband::test
