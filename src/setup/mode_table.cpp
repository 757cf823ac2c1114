#include "setup/mode_table.h"

#include "core/byte_order.h"

namespace inkband {

namespace {

// The fourteen distinct entries, A to N.
constexpr ModeEntry Entry(std::array<PlaneFormat, 5> formats, int16_t layout, int16_t lines,
                          int16_t packing, int16_t split) {
    ModeEntry entry{};
    for (int i = 0; i < 5; ++i) entry.planeFormats[i] = formats[i];
    entry.planeLayout = layout;
    entry.linesPerBand = lines;
    entry.packingKind = packing;
    entry.splitVariant = split;
    return entry;
}

constexpr ModeEntry kEntries[14] = {
    /* A */ Entry({{{2, 1}, {2, 1}, {2, 1}, {2, 1}}}, 1, 8, 1, 0),
    /* B */ Entry({{{3, 2}, {3, 2}, {2, 1}, {3, 2}}}, 1, 16, 2, 0),
    /* C */ Entry({{{6, 4}, {6, 4}, {4, 2}, {3, 2}}}, 1, 16, 2, 0),
    /* D */ Entry({{{2, 1}}}, 2, 8, 1, 0),
    /* E */ Entry({{{3, 2}}}, 2, 16, 2, 0),
    /* F */ Entry({{{3, 2}, {3, 2}, {2, 1}, {3, 2}}}, 3, 16, 2, 0),
    /* G */ Entry({{{3, 2}, {3, 2}, {2, 1}, {3, 2}, {3, 2}}}, 4, 16, 2, 0),
    /* H */ Entry({{{8, 4}, {8, 4}, {4, 2}, {4, 2}}}, 3, 16, 1, 0),
    /* I */ Entry({{{5, 4}, {5, 4}, {4, 2}, {4, 2}}}, 3, 16, 1, 0),
    /* J */ Entry({{{6, 4}, {6, 4}, {4, 2}, {4, 2}}}, 3, 16, 1, 0),
    /* K */ Entry({{{8, 4}, {8, 4}, {4, 2}, {4, 2}, {8, 4}}}, 5, 16, 1, 0),
    /* L */ Entry({{{5, 4}, {5, 4}, {5, 4}, {5, 4}, {10, 4}}}, 6, 16, 1, 2),
    /* M */ Entry({{{6, 4}, {6, 4}, {4, 2}, {4, 2}, {6, 4}}}, 5, 16, 1, 0),
    /* N */ Entry({{{10, 4}, {10, 4}, {8, 4}, {5, 4}, {10, 4}}}, 6, 16, 1, 1),
};

// Where the entries stand. Index = 32 group + 16 optionD + 8 optionC
// + 4 optionA + grade (gradeCode 15, 10, 5, 0 give 0..3), so each string
// covers one group's 16 entries of one optionD value in index order:
// (optionC 0, optionA 0), (0, 1), (1, 0), (1, 1), four grades each.
// '-' is an empty entry.
constexpr const char* kPlacementD0[kGroupCount] = {
    "ABC-DEE--F---F--",  // code 0
    "-HH--HH--HH--HH-",  // code 28
    "-HH--HH---------",  // code 16
    "-II--II--II--II-",  // code 27
    "-GG--EE--FF--FF-",  // code 7
    "--H---H---------",  // code 18
    "-GG--EE---------",  // code 8
    "--I---I---------",  // code 31
    "--I---I---------",  // code 32
    "-J---J---J---J--",  // code 36
    "--K---L---------",  // code 41
    "-MK--L---MK--L--",  // code 42
    "-MK--L---MK--L--",  // code 50
    "-MKN-L---MKN-L--",  // code 51
    "-MK--MK--MK--MK-",  // code 54
    "-GG--EE--FF--FF-",  // code 56
    "-MK--L---MK--L--",  // code 63
    "-MK--MK--MK--MK-",  // code 68
};
// With optionD 1 only the first group has entries.
constexpr const char* kPlacementD1Group0 = "AGG-AGG---------";

constexpr ModeEntry EmptyEntry() {
    ModeEntry entry{};
    entry.packingKind = 1;
    return entry;
}

constexpr ModeEntry FromLetter(char letter) {
    return letter == '-' ? EmptyEntry() : kEntries[letter - 'A'];
}

constexpr std::array<ModeEntry, kModeCount> BuildModeTable() {
    std::array<ModeEntry, kModeCount> table{};
    for (int group = 0; group < kGroupCount; ++group) {
        for (int i = 0; i < 16; ++i) {
            table[32 * group + i] = FromLetter(kPlacementD0[group][i]);
            table[32 * group + 16 + i] = FromLetter(group == 0 ? kPlacementD1Group0[i] : '-');
        }
    }
    return table;
}

constexpr int16_t kGroupCodes[kGroupCount] = {0, 28, 16, 27, 7, 18, 8, 31, 32,
                                              36, 41, 42, 50, 51, 54, 56, 63, 68};

constexpr int kUnlisted = 255;

int ZeroOrOne(int16_t value) noexcept { return value == 0 || value == 1 ? value : kUnlisted; }

int GradeNumber(int16_t gradeCode) noexcept {
    switch (gradeCode) {
        case 15: return 0;
        case 10: return 1;
        case 5: return 2;
        case 0: return 3;
        default: return kUnlisted;
    }
}

}  // namespace

constexpr std::array<ModeEntry, kModeCount> kModeTableData = BuildModeTable();
const std::array<ModeEntry, kModeCount> kModeTable = kModeTableData;

static_assert(kModeTableData[0].planeLayout == 1 && kModeTableData[0].linesPerBand == 8);
static_assert(kModeTableData[3].planeLayout == 0 && kModeTableData[3].packingKind == 1);
static_assert(kModeTableData[419].splitVariant == 1);
static_assert(kModeTableData[326].splitVariant == 2);

int MapGroupCode(int16_t groupCode) noexcept {
    for (int group = 0; group < kGroupCount; ++group) {
        if (kGroupCodes[group] == groupCode) return group;
    }
    return kUnlisted;
}

int16_t SettingsField(const JobSettings& settings, int offset) noexcept {
    return LoadLeS16(settings.bytes + offset);
}

int ComputeModeIndex(const JobSettings& settings) noexcept {
    const int group = MapGroupCode(SettingsField(settings, OUTPUT_SETTINGS_GROUP_CODE));
    const int optionD = ZeroOrOne(SettingsField(settings, OUTPUT_SETTINGS_OPTION_D));
    const int optionC = ZeroOrOne(SettingsField(settings, OUTPUT_SETTINGS_OPTION_C));
    const int optionB = SettingsField(settings, OUTPUT_SETTINGS_OPTION_B) == 1 ? 0 : kUnlisted;
    const int optionA = ZeroOrOne(SettingsField(settings, OUTPUT_SETTINGS_OPTION_A));
    const int grade = GradeNumber(SettingsField(settings, OUTPUT_SETTINGS_GRADE_CODE));
    // An unlisted value names no entry; in the weighted sum it would reach
    // past the table or land on another entry.
    for (int number : {group, optionD, optionC, optionB, optionA, grade}) {
        if (number == kUnlisted) return -1;
    }
    return 32 * group + 16 * optionD + 8 * optionC + 8 * optionB + 4 * optionA + grade;
}

const ModeEntry* NonEmptyMode(int index) noexcept {
    if (index < 0 || index >= kModeCount) return nullptr;
    const ModeEntry& entry = kModeTable[static_cast<std::size_t>(index)];
    return entry.planeLayout == 0 ? nullptr : &entry;
}

}  // namespace inkband
