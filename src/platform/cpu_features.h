// What the processor offers beyond SSE2, the x86-64 baseline: the kernels
// that use more are chosen at run time, with the SSE2 or plain ones as the
// fallback.
#pragma once

namespace inkband {

struct CpuFeatures {
    bool ssse3;  // byte shuffle (pshufb)
    bool avx2;   // 32-byte integer vectors, with the system saving them
};

// Asks the processor (through the compiler's runtime, which asks it once
// per process); no feature on a processor that is not x86-64.
CpuFeatures DetectCpuFeatures() noexcept;

}  // namespace inkband
