/*
 * Holds the mode entries as a table built at compile time and answers questions about them. A
 * choice of settings becomes an entry in two steps: EntryForChoice finds a letter in a string of
 * places for the group code, then FindCatalogEntry turns the letter into a pointer into the table.
 * The other functions work on an entry so found, reading its planes and level codes. Nothing here
 * changes at run time, so the pointers and the span stay valid for the whole program.
 */
#include "kit/mode_catalog.h"

#include <array>

namespace inkband::kit {

namespace {

constexpr InputPlane In(char letter, int16_t levels, int16_t bits, bool packed = false) {
    return {letter, levels, bits, packed};
}

// An entry whose output planes are its input planes, as they are.
constexpr CatalogEntry Direct(char letter, ModeChoice choice, int16_t linesPerBand, std::array<InputPlane, 5> inputs,
                              int16_t count) {
    // Both plane counts are the same here, and array places past the count stay zero, so loops
    // must stop at the count.
    CatalogEntry entry{letter, choice, linesPerBand, false, count, {}, count, {}};
    for (int i = 0; i < count; ++i) {
        entry.inputs[i] = inputs[static_cast<std::size_t>(i)];
        // Output i comes from input i at the same depth. levelCount 0 and empty codes are never
        // consulted, because OutputCode returns the level itself when tenPlanes is false.
        entry.outputs[i] = {static_cast<unsigned char>(inputs[static_cast<std::size_t>(i)].letter),
                            static_cast<int16_t>(i), inputs[static_cast<std::size_t>(i)].bitsPerPixel, 0, {}};
    }
    return entry;
}

// The ten output planes: C M Y k H, then the same letters with bit 7 set.
constexpr CatalogEntry TenPlanes(char letter, ModeChoice choice, std::array<int16_t, 5> inputLevels,
                                 std::array<OutputPlane, 10> outputs) {
    // Fixed for both ten-plane entries: 16 lines a band, five inputs, ten outputs.
    CatalogEntry entry{letter, choice, 16, true, 5, {}, 10, {}};
    const char letters[5] = {'C', 'M', 'Y', 'k', 'H'};
    // The inputs are 4 bits deep in all five planes, though the Y and k outputs are sent at 2
    // bits; their codes therefore stay within 0 to 3.
    for (int i = 0; i < 5; ++i) entry.inputs[i] = In(letters[i], inputLevels[static_cast<std::size_t>(i)], 4);
    for (int j = 0; j < 10; ++j) entry.outputs[j] = outputs[static_cast<std::size_t>(j)];
    return entry;
}

constexpr const unsigned char kC = 'C', kM = 'M', kY = 'Y', kk = 'k', kH = 'H';
// The letters above with 0x80 added: 'C' is 0x43, so its second plane is 0xC3. PlaneName takes the
// bit off again.
constexpr const unsigned char kC7 = 0xC3, kM7 = 0xCD, kY7 = 0xD9, kk7 = 0xEB, kH7 = 0xC8;

// Each entry's choice is just one of those that may lead to it; EntryForChoice goes by kPlaces and
// does not read it. Entry H, for instance, carries group code 28 but is also reached from 16 and
// 18. In a ten-plane entry, outputs j and j + 5 share input plane j, with different codes.
constexpr std::array<CatalogEntry, 14> kCatalog = {{
    Direct('A', {0, 0, 15, 1, 0, 0}, 8, {In('C', 2, 1), In('M', 2, 1), In('Y', 2, 1), In('K', 2, 1)}, 4),
    Direct('B', {0, 0, 10, 1, 0, 0}, 16, {In('C', 3, 2, true), In('M', 3, 2, true), In('Y', 2, 1), In('K', 3, 2, true)},
           4),
    Direct('C', {0, 0, 5, 1, 0, 0}, 16, {In('C', 6, 4), In('M', 6, 4), In('Y', 4, 2), In('K', 3, 2, true)}, 4),
    Direct('D', {0, 1, 15, 1, 0, 0}, 8, {In('K', 2, 1)}, 1),
    Direct('E', {0, 1, 10, 1, 0, 0}, 16, {In('K', 3, 2, true)}, 1),
    Direct('F', {0, 0, 10, 1, 1, 0}, 16, {In('C', 3, 2, true), In('M', 3, 2, true), In('Y', 2, 1), In('k', 3, 2, true)},
           4),
    Direct('G', {7, 0, 10, 1, 0, 0}, 16,
           {In('C', 3, 2, true), In('M', 3, 2, true), In('Y', 2, 1), In('K', 3, 2, true), In('k', 3, 2, true)}, 5),
    Direct('H', {28, 0, 10, 1, 0, 0}, 16, {In('C', 8, 4), In('M', 8, 4), In('Y', 4, 2), In('k', 4, 2)}, 4),
    Direct('I', {27, 0, 10, 1, 0, 0}, 16, {In('C', 5, 4), In('M', 5, 4), In('Y', 4, 2), In('k', 4, 2)}, 4),
    Direct('J', {36, 0, 10, 1, 0, 0}, 16, {In('C', 6, 4), In('M', 6, 4), In('Y', 4, 2), In('k', 4, 2)}, 4),
    Direct('K', {41, 0, 5, 1, 0, 0}, 16, {In('C', 8, 4), In('M', 8, 4), In('Y', 4, 2), In('k', 4, 2), In('H', 8, 4)},
           5),
    TenPlanes('L', {41, 1, 5, 1, 0, 0}, {5, 5, 5, 5, 10},
              {{{kC, 0, 4, 5, {0, 1, 1, 1, 2}},
                {kM, 1, 4, 5, {0, 1, 1, 1, 2}},
                {kY, 2, 2, 5, {0, 1, 2, 2, 2}},
                {kk, 3, 2, 5, {0, 1, 2, 2, 2}},
                {kH, 4, 4, 10, {0, 1, 1, 1, 2, 2, 5, 8, 7, 9}},
                {kC7, 0, 4, 5, {0, 0, 1, 2, 2}},
                {kM7, 1, 4, 5, {0, 0, 1, 2, 2}},
                {kY7, 2, 2, 5, {0, 0, 0, 1, 2}},
                {kk7, 3, 2, 5, {0, 0, 0, 1, 2}},
                {kH7, 4, 4, 10, {0, 0, 1, 2, 2, 5, 5, 3, 8, 8}}}}),
    Direct('M', {42, 0, 10, 1, 0, 0}, 16, {In('C', 6, 4), In('M', 6, 4), In('Y', 4, 2), In('k', 4, 2), In('H', 6, 4)},
           5),
    TenPlanes('N', {51, 0, 0, 1, 0, 0}, {10, 10, 8, 5, 10},
              {{{kC, 0, 4, 10, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},
                {kM, 1, 4, 10, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},
                {kY, 2, 2, 8, {0, 1, 2, 2, 2, 3, 3, 3}},
                {kk, 3, 2, 5, {0, 1, 2, 2, 2}},
                {kH, 4, 4, 10, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},
                {kC7, 0, 4, 10, {0, 1, 1, 1, 3, 3, 6, 9, 8, 11}},
                {kM7, 1, 4, 10, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}},
                {kY7, 2, 2, 8, {0, 0, 0, 1, 2, 1, 2, 3}},
                {kk7, 3, 2, 5, {0, 0, 0, 1, 2}},
                {kH7, 4, 4, 10, {0, 0, 1, 3, 3, 6, 6, 4, 9, 9}}}}),
}};

// Where the entries stand, by group code. Each string covers one group's
// places for optionD 0: (optionC 0, optionA 0), (0, 1), (1, 0), (1, 1), each
// for gradeCode 15, 10, 5 and 0; '-' names no entry. With optionD 1 only
// group code 0 has entries.
struct GroupPlaces {
    int16_t groupCode;
    // Exactly sixteen characters, since the index computed in EntryForChoice runs from 0 to 15.
    const char* places;
};
// Group codes are distinct, so the order of the rows does not matter. A code without a row names
// no entry.
constexpr GroupPlaces kPlaces[] = {
    {0, "ABC-DEE--F---F--"},  {28, "-HH--HH--HH--HH-"}, {16, "-HH--HH---------"}, {27, "-II--II--II--II-"},
    {7, "-GG--EE--FF--FF-"},  {18, "--H---H---------"}, {8, "-GG--EE---------"},  {31, "--I---I---------"},
    {32, "--I---I---------"}, {36, "-J---J---J---J--"}, {41, "--K---L---------"}, {42, "-MK--L---MK--L--"},
    {50, "-MK--L---MK--L--"}, {51, "-MKN-L---MKN-L--"}, {54, "-MK--MK--MK--MK-"}, {56, "-GG--EE--FF--FF-"},
    {63, "-MK--L---MK--L--"}, {68, "-MK--MK--MK--MK-"},
};
// Takes the place of group 0's string when optionD is 1: grade code 10 with the other options 0
// then gives G instead of B.
constexpr const char* kPlacesOptionD1Group0 = "AGG-AGG---------";

// The place of a grade code within a run of four characters; -1 for any other value, which
// EntryForChoice refuses before indexing.
int GradePlace(int16_t gradeCode) {
    switch (gradeCode) {
        case 15: return 0;
        case 10: return 1;
        case 5: return 2;
        case 0: return 3;
        default: return -1;
    }
}

}  // namespace

const CatalogEntry* EntryForChoice(const ModeChoice& choice) {
    const int grade = GradePlace(choice.gradeCode);
    const auto zeroOrOne = [](int16_t value) { return value == 0 || value == 1; };
    // These checks keep the index below within the string: at most 8 + 4 + 3 = 15. An optionB
    // other than 1 names no entry.
    if (grade < 0 || choice.optionB != 1 || !zeroOrOne(choice.optionA) || !zeroOrOne(choice.optionC) ||
        !zeroOrOne(choice.optionD)) {
        return nullptr;
    }
    for (const GroupPlaces& group : kPlaces) {
        if (group.groupCode != choice.groupCode) continue;
        // A group other than 0 with optionD 1 gets a string of dashes, so the lookup below needs
        // no case of its own and ends in null.
        const char* places = choice.optionD == 0 ? group.places
                             : group.groupCode == 0 ? kPlacesOptionD1Group0
                                                     : "----------------";
        // Group code 41 with optionA 1, optionC 0 and grade code 5 gives 0 + 4 + 2 = 6, which is L
        // in "--K---L---------".
        const char letter = places[8 * choice.optionC + 4 * choice.optionA + grade];
        return letter == '-' ? nullptr : FindCatalogEntry(letter);
    }
    return nullptr;
}

std::span<const CatalogEntry> ModeCatalog() { return kCatalog; }

// Letters are unique in the table, so the first match is the only one. The caller does not own the
// result.
const CatalogEntry* FindCatalogEntry(char letter) {
    for (const CatalogEntry& entry : kCatalog) {
        if (entry.letter == letter) return &entry;
    }
    return nullptr;
}

// Looks at input planes only, and case counts: K and k are different planes.
bool HasPlane(const CatalogEntry& entry, char letter) {
    for (int i = 0; i < entry.inputPlaneCount; ++i) {
        if (entry.inputs[i].letter == letter) return true;
    }
    return false;
}

// In this catalog that holds for D and E, whose single plane is K.
bool BlackOnly(const CatalogEntry& entry) { return !HasPlane(entry, 'C') && !HasPlane(entry, 'M') && !HasPlane(entry, 'Y'); }

std::string PlaneName(unsigned char letter) {
    // The low seven bits are the plain letter: 0xEB gives k, and its top bit then adds the prime.
    std::string name(1, static_cast<char>(letter & 0x7F));
    if (letter & 0x80) name += '\'';
    return name;
}

unsigned OutputCode(const CatalogEntry& entry, int plane, unsigned level) {
    if (!entry.tenPlanes) return level;
    const OutputPlane& output = entry.outputs[plane];
    // For entry L at level 7, output plane 4 sends 8 and plane 9 sends 3, both from input H. In
    // its plane 0, with five levels, level 5 is out of range and sends 0.
    return level < static_cast<unsigned>(output.levelCount) ? output.codes[level] : 0u;
}

}  // namespace inkband::kit
