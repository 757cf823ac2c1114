// The libFuzzer entry of one fuzz target, named at compile time by
// INKBAND_FUZZ_TARGET_NAME (fuzz/CMakeLists.txt builds one program per
// target).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_targets.h"

namespace {

inkband::fuzz::FuzzTarget NamedTarget() {
    for (const inkband::fuzz::FuzzTarget& target : inkband::fuzz::FuzzTargets()) {
        if (std::strcmp(target.name, INKBAND_FUZZ_TARGET_NAME) == 0 && target.run != nullptr) return target;
    }
    inkband::fuzz::CheckFailed("no fuzz target of this program's name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const inkband::fuzz::FuzzTarget target = NamedTarget();
    return target.run(data, size);
}
