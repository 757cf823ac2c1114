// The mode table and the settings check: which entry each combination of
// fields selects, and how OutputInitTwo accepts or refuses a record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kit/settings.h"
#include "setup/mode_table.h"
#include "support/job_handle.h"

namespace inkband::test {
using namespace kit;
namespace {

bool SameEntry(const ModeEntry& a, const ModeEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int IndexOf(const ModeChoice& choice) { return ComputeModeIndex(MakeSettings(choice)); }

TEST(ModeTable, HoldsFourteenDistinctEntriesIn108Places) {
    int nonEmpty = 0;
    std::set<std::string> distinct;
    for (const ModeEntry& entry : kModeTable) {
        if (entry.planeLayout == 0) {
            ModeEntry empty{};
            empty.packingKind = 1;
            EXPECT_TRUE(SameEntry(entry, empty));
            continue;
        }
        ++nonEmpty;
        distinct.insert(std::string(reinterpret_cast<const char*>(&entry), sizeof entry));
    }
    EXPECT_EQ(nonEmpty, 108);
    EXPECT_EQ(distinct.size(), 14u);
}

TEST(ModeTable, NamedIndicesHoldTheirEntries) {
    struct Case {
        ModeChoice choice;
        int index;
        int16_t layout;  // 0: empty
        int16_t linesPerBand;
        int16_t splitVariant;
    };
    const Case cases[] = {
        {{0, 0, 15, 1, 0, 0}, 0, 1, 8, 0},     // A
        {{0, 0, 0, 1, 0, 0}, 3, 0, 0, 0},      // empty
        {{51, 0, 0, 1, 0, 0}, 419, 6, 16, 1},  // N
        {{41, 1, 5, 1, 0, 0}, 326, 6, 16, 2},  // L
        {{0, 0, 15, 1, 0, 1}, 16, 1, 8, 0},    // optionD 1 in group 0: A
        {{0, 1, 10, 1, 0, 1}, 21, 4, 16, 0},   // optionD 1 in group 0: G
        {{28, 0, 10, 1, 0, 1}, 49, 0, 0, 0},   // optionD 1 elsewhere: empty
        {{68, 1, 5, 1, 1, 0}, 32 * 17 + 8 + 4 + 2, 5, 16, 0},  // last group: K
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(IndexOf(c.choice), c.index);
        const ModeEntry& entry = kModeTable[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(entry.planeLayout, c.layout);
        EXPECT_EQ(entry.linesPerBand, c.linesPerBand);
        EXPECT_EQ(entry.splitVariant, c.splitVariant);
    }
}

TEST(ModeTable, EveryEntryLetterHasItsFormats) {
    // Entry B: (3,2) (3,2) (2,1) (3,2), layout 1, 16 lines, packing 2.
    const ModeEntry& b = kModeTable[static_cast<std::size_t>(IndexOf(ChoiceForEntry('B')))];
    const PlaneFormat expected[4] = {{3, 2}, {3, 2}, {2, 1}, {3, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.planeFormats[i].levels, expected[i].levels);
        EXPECT_EQ(b.planeFormats[i].bitsPerPixel, expected[i].bitsPerPixel);
    }
    EXPECT_EQ(b.planeFormats[4].levels, 0);
    EXPECT_EQ(b.packingKind, 2);
    // Each letter's choice lands on a non-empty entry with the layout of its row.
    const std::pair<char, int16_t> layouts[] = {{'A', 1}, {'B', 1}, {'C', 1}, {'D', 2}, {'E', 2}, {'F', 3}, {'G', 4},
                                                {'H', 3}, {'I', 3}, {'J', 3}, {'K', 5}, {'L', 6}, {'M', 5}, {'N', 6}};
    for (auto [letter, layout] : layouts) {
        EXPECT_EQ(NonEmptyMode(IndexOf(ChoiceForEntry(letter)))->planeLayout, layout) << letter;
    }
}

TEST(ModeTable, GroupCodesMapInOrderAndOthersTo255) {
    const int16_t codes[] = {0, 28, 16, 27, 7, 18, 8, 31, 32, 36, 41, 42, 50, 51, 54, 56, 63, 68};
    for (int group = 0; group < 18; ++group) EXPECT_EQ(MapGroupCode(codes[group]), group);
    for (int code : {1, -1, 69, 255, 32767, -32768}) EXPECT_EQ(MapGroupCode(static_cast<int16_t>(code)), 255);
}

// A value outside the listed ones names no entry, wherever it stands: the
// weighted sum would read past the table or alias another entry (group 18
// with optionA 1 and an unlisted grade would land on entry N).
TEST(ModeTable, UnlistedFieldValuesNameNoEntry) {
    const ModeChoice base = ChoiceForEntry('N');
    struct Case {
        const char* field;
        ModeChoice choice;
    };
    auto with = [&](auto change) {
        ModeChoice c = base;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"groupCode 18+1", with([](ModeChoice& c) { c.groupCode = 1; })},
        {"optionA 2", with([](ModeChoice& c) { c.optionA = 2; })},
        {"optionA -1", with([](ModeChoice& c) { c.optionA = -1; })},
        {"gradeCode 1", with([](ModeChoice& c) { c.gradeCode = 1; })},
        {"optionB 0", with([](ModeChoice& c) { c.optionB = 0; })},
        {"optionB 2", with([](ModeChoice& c) { c.optionB = 2; })},
        {"optionC 2", with([](ModeChoice& c) { c.optionC = 2; })},
        {"optionD 2", with([](ModeChoice& c) { c.optionD = 2; })},
        {"group 18, optionA 1, grade 1", with([](ModeChoice& c) {
             c.groupCode = 18;
             c.optionA = 1;
             c.gradeCode = 1;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(IndexOf(c.choice), -1);
        EXPECT_EQ(NonEmptyMode(IndexOf(c.choice)), nullptr);
        JobHandle job;
        const JobSettings settings = MakeSettings(c.choice);
        EXPECT_EQ(OutputInitTwo(&job.handle, &settings, OUTPUT_SETTINGS_SIZE), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(job.state(), 1);
    }
}

TEST(SettingsCheck, AcceptsOrRefusesARecord) {
    struct Case {
        const char* what;
        ModeChoice choice;
        int16_t formFeedFlag;
        int16_t size;
        int16_t status;
        int16_t state;  // afterwards
        int16_t table;
        int16_t formFeedMode;
    };
    const Case cases[] = {
        {"entry A", ChoiceForEntry('A'), 0, 436, 0, 2, 0, 0},
        {"empty entry", {0, 0, 0, 1, 0, 0}, 0, 436, -128, 1, 0, 0},
        {"size 435", ChoiceForEntry('A'), 0, 435, -128, 1, 0, 0},
        {"size 437", ChoiceForEntry('A'), 0, 437, -128, 1, 0, 0},
        {"form-feed flag 2 is a standard job", ChoiceForEntry('A'), 2, 436, 0, 2, 0, 0},
        {"form-feed job", ChoiceForEntry('N'), 1, 436, 0, 10, 1, 1},
        {"form-feed job, size 435", ChoiceForEntry('A'), 1, 435, -128, 9, 1, 0},
        {"form-feed job, empty entry", {0, 0, 0, 1, 0, 0}, 1, 436, -128, 9, 1, 1},
        {"optionD 1 outside group 0", {7, 0, 10, 1, 0, 1}, 0, 436, -128, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobHandle job;
        const JobSettings settings = MakeSettings(c.choice, 64, c.formFeedFlag);
        EXPECT_EQ(OutputInitTwo(&job.handle, &settings, c.size), c.status);
        EXPECT_EQ(job.state(), c.state);
        EXPECT_EQ(job.table(), c.table);
        EXPECT_EQ(job.context().formFeedMode, c.formFeedMode);
    }
}

TEST(SettingsCheck, OnlyOneCheckPerJob) {
    const JobSettings good = MakeSettings(ChoiceForEntry('A'));
    const JobSettings empty = MakeSettings({0, 0, 0, 1, 0, 0});
    {
        JobHandle job;  // accepted, then closed
        ASSERT_EQ(OutputInitTwo(&job.handle, &good, 436), 0);
        EXPECT_EQ(OutputInitTwo(&job.handle, &good, 436), OUTPUT_STATUS_NOT_IN_TABLE);
        EXPECT_EQ(job.state(), 2);
    }
    {
        JobHandle job;  // refused in the standard table: open for another try
        ASSERT_EQ(OutputInitTwo(&job.handle, &empty, 436), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputInitTwo(&job.handle, &good, 436), 0);
        EXPECT_EQ(job.state(), 2);
    }
    {
        JobHandle job;  // refused after the switch to form feed: closed for good
        const JobSettings formFeed = MakeSettings(ChoiceForEntry('A'), 64, 1);
        ASSERT_EQ(OutputInitTwo(&job.handle, &formFeed, 435), OUTPUT_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(OutputInitTwo(&job.handle, &formFeed, 436), OUTPUT_STATUS_NOT_IN_TABLE);
        EXPECT_EQ(job.state(), 9);
        EXPECT_EQ(job.table(), 1);
    }
}

TEST(SettingsCheck, NullRecordIsRefusedWithoutChange) {
    JobHandle job;
    EXPECT_EQ(OutputInitTwo(&job.handle, nullptr, 436), OUTPUT_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(job.state(), 1);
    EXPECT_EQ(job.table(), 0);
}

// A declared size too small to hold the form-feed flag is refused without
// reading the flag beyond it: the record sits flush against the end of its
// allocation, so a read past it would be caught.
TEST(SettingsCheck, ShortRecordIsNotReadPastItsSize) {
    JobHandle job;
    auto* bytes = static_cast<unsigned char*>(std::malloc(8));
    std::memset(bytes, 0, 8);
    EXPECT_EQ(OutputInitTwo(&job.handle, reinterpret_cast<const JobSettings*>(bytes), 8), OUTPUT_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(job.state(), 1);
    EXPECT_EQ(job.table(), 0);
    std::free(bytes);
}

}  // namespace
}  // namespace inkband::test
