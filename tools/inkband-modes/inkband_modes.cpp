// inkband-modes: the fourteen mode entries as a driver core sees them: the
// settings fields that select each, the planes it hands in (letter, levels,
// bits per pixel, packing), the planes the printer receives, and the band
// height. Each entry's settings go through the library's settings check and
// page setup, so an entry the library refuses shows.
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "inkband/output.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"

namespace {

// Whether the library accepts the entry's settings and sets up a page.
int16_t SetUpWith(const JobSettings& settings) {
    OutputContext* handle = nullptr;
    if (OutputOpen(&handle) != OUTPUT_STATUS_OPENED) return OUTPUT_STATUS_OPEN_FAILED;
    int16_t status = OutputInitTwo(&handle, &settings, OUTPUT_SETTINGS_SIZE);
    if (status == OUTPUT_STATUS_OK) status = OutputInitPart(&handle, &settings);
    OutputClose(&handle);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace inkband::kit;
    CLI::App app{
        "Lists the fourteen mode entries as a driver core sees them: the settings fields that select each, the band "
        "height, the planes it hands in (letter:levels/bits per pixel, p: a 3-level plane packed five pixels to a "
        "byte) and the planes the printer receives (letter:bits; a prime marks a ten-plane entry's second plane). "
        "Each entry's settings go through the library's settings check and page setup; exit status 1 when the "
        "library refuses one.",
        "inkband-modes"};
    app.set_version_flag("--version", std::string("inkband-modes ") + INKBAND_VERSION);
    if (const int status = inkband::cli::Parse(app, argc, argv); status >= 0) return status;
    std::printf("entry  group optA grade optC optD  band  input planes (levels/bits, p: packed)  output planes\n");
    int refused = 0;
    for (const CatalogEntry& entry : ModeCatalog()) {
        std::string inputs;
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            const InputPlane& plane = entry.inputs[i];
            inputs += std::string(1, plane.letter) + ":" + std::to_string(plane.levels) + "/" +
                      std::to_string(plane.bitsPerPixel) + (plane.packed ? "p " : " ");
        }
        std::string outputs;
        for (int j = 0; j < entry.outputPlaneCount; ++j) {
            outputs += PlaneName(entry.outputs[j].letter) + ":" + std::to_string(entry.outputs[j].bitsPerPixel) + " ";
        }
        const ModeChoice& c = entry.choice;
        const int16_t status = SetUpWith(MakeSettings(c, 1000));
        std::printf("%c      %5d %4d %5d %4d %4d  %4d  %-38s %s%s\n", entry.letter, c.groupCode, c.optionA, c.gradeCode,
                    c.optionC, c.optionD, entry.linesPerBand, inputs.c_str(), outputs.c_str(),
                    status == OUTPUT_STATUS_OK ? "" : (" refused with " + std::to_string(status)).c_str());
        if (status != OUTPUT_STATUS_OK) ++refused;
    }
    return refused == 0 ? 0 : 1;
}
