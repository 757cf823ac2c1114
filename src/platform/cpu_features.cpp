/*
 * Fills the feature record from the compiler's x86-64 builtins; any other build reports neither
 * feature.
 */
#include "platform/cpu_features.h"

namespace inkband {

CpuFeatures DetectCpuFeatures() noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return {__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0};
#else
    return {false, false};
#endif
}

}  // namespace inkband
