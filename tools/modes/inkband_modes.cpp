// inkband-modes: opens a context for each of the fourteen distinct mode
// entries, checks its settings, sets up a page and prints what the page got:
// planes, bit depths, packing and band height.
#include <cstdio>

#include "inkband/output.h"
#include "interface/output_context.h"
#include "setup/mode_table.h"
#include "support/settings_builder.h"

// Prints one table row for each entry and stops with exit code 1 at the first that can't be
// opened, checked or set up.
int main() {
    using namespace inkband;
    std::printf("entry  index  layout  planes(in)  band  bits per output plane       3-level packed\n");
    for (char entry = 'A'; entry <= 'N'; ++entry) {
        const test::ModeChoice choice = test::ChoiceForEntry(entry);
        const JobSettings settings = test::MakeSettings(choice, 1000);
        OutputContext* handle = nullptr;
        if (OutputOpen(&handle) != OUTPUT_STATUS_OPENED) return 1;
        const int16_t checked = OutputInitTwo(&handle, &settings, OUTPUT_SETTINGS_SIZE);
        // The page is set up only if the settings passed; otherwise their status carries over, so
        // one test covers both calls.
        const int16_t setUp = checked == 0 ? OutputInitPart(&handle, &settings) : checked;
        if (setUp != 0) {
            std::printf("%c      refused with %d\n", entry, setUp);
            OutputClose(&handle);
            return 1;
        }
        const OutputContext& context = *handle;
        char bits[64] = {};
        char packed[32] = {};
        int b = 0;
        int p = 0;
        for (int i = 0; i < context.planeCount; ++i) {
            // Layout 6 keeps the output depth in a field of its own. The depth is 8 >> shift:
            // shift 0 means 8 bits, 2 means 2 bits and 3 means 1 bit.
            const int shift = context.planeLayout == 6 ? context.planes[i].outShift : context.planes[i].shift;
            // `b` is the write position in `bits`, advanced by the characters each number and its
            // space take.
            b += std::snprintf(bits + b, sizeof bits - static_cast<std::size_t>(b), "%d ", 8 >> shift);
            // Packing is listed for the input planes only, so this column can be shorter than the
            // one for depths.
            if (i < context.inputPlaneCount) {
                p += std::snprintf(packed + p, sizeof packed - static_cast<std::size_t>(p), "%d ",
                                   context.planes[i].ternaryPacked);
            }
        }
        // `context` refers into the open handle, so the row is printed before OutputClose.
        std::printf("%c      %5d  %6d  %6d(%d)  %4d  %-27s %s\n", entry, ComputeModeIndex(settings),
                    context.planeLayout, context.planeCount, context.inputPlaneCount, context.linesPerBand, bits,
                    packed);
        OutputClose(&handle);
    }
    return 0;
}
