/*
 * Holds the table that pairs each target's name with its function, and the shared exit for a
 * broken check.
 */
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

namespace inkband::fuzz {

std::span<const FuzzTarget> FuzzTargets() {
    // Static, because the returned span only points at the array.
    static constexpr FuzzTarget kTargets[] = {
        {"entry_points", &FuzzEntryPoints},
        {"allocation_failures", &FuzzAllocationFailures},
        {"stream_decoder", &FuzzStreamDecoder},
        {"run_length", &FuzzRunLength},
#ifdef INKBAND_FUZZ_RASTER_INPUT
        {"raster_input", &FuzzRasterInput},
        {"image_input", &FuzzImageInput},
#else
        {"raster_input", nullptr},
        {"image_input", nullptr},
#endif
    };
    return kTargets;
}

void CheckFailed(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort() need not flush open streams, so the message goes out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace inkband::fuzz
