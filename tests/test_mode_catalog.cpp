// The job kit's caller's view of the mode entries, written out by hand,
// against the module's own mode table, layouts and ten-plane code tables: a
// wrong digit on either side fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/plane_layout.h"
#include "encode/ten_plane_split.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"
#include "setup/mode_table.h"

namespace inkband::test {
namespace {

using namespace kit;

// Goes the same way as a job's settings: choice to record, record to index, index to entry. It
// returns null both for an empty place in the table and for field values that give the index -1.
const ModeEntry* ModuleEntry(const ModeChoice& choice) { return NonEmptyMode(ComputeModeIndex(MakeSettings(choice))); }

TEST(ModeCatalog, EveryEntryAgreesWithTheModule) {
    std::set<char> letters;
    for (const CatalogEntry& entry : ModeCatalog()) {
        SCOPED_TRACE(entry.letter);
        letters.insert(entry.letter);
        const ModeEntry* mode = ModuleEntry(entry.choice);
        ASSERT_NE(mode, nullptr) << "the entry's settings select no mode";
        const PlaneLayout& layout = LayoutOf(mode->planeLayout);
        EXPECT_EQ(entry.linesPerBand, mode->linesPerBand);
        EXPECT_EQ(entry.tenPlanes, layout.tenPlanes);
        // The two counts are asserted, not just expected, because they bound the loops below that
        // index the module's formats and letters.
        ASSERT_EQ(entry.inputPlaneCount, layout.inputPlaneCount);
        ASSERT_EQ(entry.outputPlaneCount, layout.planeCount);
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            SCOPED_TRACE(testing::Message() << "input plane " << i);
            const PlaneFormat& format = mode->planeFormats[i];
            EXPECT_EQ(entry.inputs[i].levels, format.levels);
            EXPECT_EQ(entry.inputs[i].bitsPerPixel, format.bitsPerPixel & 0x1F);
            // The catalog states packing per plane, while the module implies it from three facts
            // together. Entry B has packing kind 2 and formats (3,2) (3,2) (2,1) (3,2), so planes
            // 0, 1 and 3 count as packed and plane 2 does not. The mask keeps the low five bits,
            // the part that is compared as the depth.
            const bool packed = mode->packingKind == 2 && (format.bitsPerPixel & 0x1F) == 2 && format.levels == 3;
            EXPECT_EQ(entry.inputs[i].packed, packed);
        }
        for (int i = entry.inputPlaneCount; i < 6; ++i) EXPECT_EQ(mode->planeFormats[i].levels, 0) << i;
        for (int j = 0; j < entry.outputPlaneCount; ++j) {
            SCOPED_TRACE(testing::Message() << "output plane " << j);
            const OutputPlane& output = entry.outputs[j];
            EXPECT_EQ(output.letter, layout.letters[j]);
            if (!entry.tenPlanes) {
                EXPECT_EQ(output.inputPlane, j);
                EXPECT_EQ(output.bitsPerPixel, entry.inputs[j].bitsPerPixel);
                continue;
            }
            // Ten outputs share five inputs, so outputs 2 and 7 both come from input 2. The depth
            // is 8 shifted down by the layout's shift: a shift of 2 gives 2 bits.
            EXPECT_EQ(output.inputPlane, j % 5);
            EXPECT_EQ(output.bitsPerPixel, 8 >> layout.outShift[j]);
            for (unsigned level = 0; level < 16; ++level) {
                EXPECT_EQ(OutputCode(entry, j, level), LevelCode(mode->splitVariant, j, static_cast<int32_t>(level)))
                    << "level " << level;
            }
        }
    }
    // A letter used twice would shrink the set, so this also shows that the letters are distinct.
    EXPECT_EQ(letters.size(), 14u);
}

// Every combination of listed field values, and some unlisted ones: the kit
// names the entry the module selects, or none where the module has none.
TEST(ModeCatalog, PlacesAgreeWithTheModuleTable) {
    // The first 18 codes are the listed groups; 1, 69 and -1 are not listed and must select
    // nothing on either side.
    const int16_t groups[] = {0, 28, 16, 27, 7, 18, 8, 31, 32, 36, 41, 42, 50, 51, 54, 56, 63, 68, 1, 69, -1};
    int named = 0;
    const int16_t zeroOneTwo[] = {0, 1, 2};
    const int16_t zeroOneMinus[] = {0, 1, -1};
    const int16_t oneZero[] = {1, 0};
    const int16_t grades[] = {15, 10, 5, 0, 3};
    for (int16_t group : groups)
        for (int16_t optionD : zeroOneTwo)
            for (int16_t optionC : zeroOneMinus)
                for (int16_t optionB : oneZero)
                    for (int16_t optionA : zeroOneTwo)
                        for (int16_t grade : grades) {
                            const ModeChoice choice{group, optionA, grade, optionB, optionC, optionD};
                            const ModeEntry* mode = ModuleEntry(choice);
                            const CatalogEntry* entry = EntryForChoice(choice);
                            ASSERT_EQ(entry != nullptr, mode != nullptr)
                                << group << " " << optionA << " " << grade << " " << optionB << " " << optionC << " "
                                << optionD;
                            if (entry == nullptr) continue;
                            ++named;
                            // Contents are compared, not addresses, because one entry stands in
                            // several places of the table: in group 0, entry A is found at index 0
                            // and, with optionD 1, at index 16.
                            EXPECT_EQ(std::memcmp(ModuleEntry(entry->choice), mode, sizeof *mode), 0)
                                << "the choice names entry " << entry->letter << ", the module another";
                        }
    // Guards against both sides agreeing on null throughout. Each listed combination is tried
    // once, so the count equals the number of non-empty places in the table.
    EXPECT_EQ(named, 108);
}

}  // namespace
}  // namespace inkband::test
