// The kernel table: one row of kernels (encode/kernel_set.h) per
// instruction-set level, the plain reference first, then in order of speed.
// A context runs the row picked for the processor when it opens, through
// OutputContext's kernels; the tests and the benchmark run every row the
// processor has and compare it with the plain row, so that a new level is
// one more row here (and an instantiation of each per-line function for it,
// which the functions' files list), tested by construction.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "encode/kernel_set.h"
#include "encode/line_capture.h"
#include "encode/line_record.h"
#include "encode/pixel_span.h"
#include "encode/run_length.h"
#include "encode/ten_plane_split.h"
#include "platform/cpu_features.h"

namespace inkband {

inline constexpr std::array<KernelSet, 4> kKernelTable = {{
    // The reference: a byte or a table entry at a time; the ten-plane
    // conversion on whole lines.
    {"plain", {false, false},
     FirstNonZeroByteBytewise, LastNonZeroByteBytewise, EncodeRunsPlain, PackTernaryLinePlain,
     ConvertPlaneLine, true,
     AppendDataRecordOf<0>, SplitTenPlanesOf<0>},
    // 16-byte vectors, which every x86-64 processor has; 8-byte loads for
    // the packing; the ten-plane conversion on the non-zero bytes only.
    {"SSE2", {false, false},
     FirstNonZeroByte, LastNonZeroByte, EncodeRuns, PackTernaryLineByWord,
     ConvertPlaneLine, false,
     AppendDataRecordOf<1>, SplitTenPlanesOf<1>},
    // And byte shuffles for the packing and the ten-plane conversion.
    {"SSSE3", {true, false},
     FirstNonZeroByte, LastNonZeroByte, EncodeRuns, PackTernaryLineSsse3,
     ConvertPlaneLineSsse3, false,
     AppendDataRecordOf<2>, SplitTenPlanesOf<2>},
    // And 32-byte vectors for the span search and the ten-plane conversion.
    {"AVX2", {true, true},
     FirstNonZeroByteAvx2, LastNonZeroByteAvx2, EncodeRuns, PackTernaryLineSsse3,
     ConvertPlaneLineAvx2, false,
     AppendDataRecordOf<3>, SplitTenPlanesOf<3>},
}};

// Each row's per-line work is its own instantiation, built on its kernels.
template <std::size_t... kRows>
constexpr bool EachRowRunsItsOwnLineWork(std::index_sequence<kRows...>) noexcept {
    return ((kKernelTable[kRows].appendDataRecord == &AppendDataRecordOf<kRows> &&
             kKernelTable[kRows].splitTenPlanes == &SplitTenPlanesOf<kRows>) &&
            ...);
}
static_assert(EachRowRunsItsOwnLineWork(std::make_index_sequence<kKernelTable.size()>()));

// The reference every row is compared with.
inline constexpr const KernelSet& kPlainKernels = kKernelTable.front();

// The fastest row a processor with `cpu` runs: the last one whose needs it
// meets (the SSE2 row needs nothing beyond x86-64).
constexpr const KernelSet& FastestKernels(const CpuFeatures& cpu) noexcept {
    for (std::size_t row = kKernelTable.size(); row-- > 1;) {
        if (Runs(cpu, kKernelTable[row])) return kKernelTable[row];
    }
    return kPlainKernels;
}

static_assert(&FastestKernels({false, false}) == &kKernelTable[1], "SSE2 is the baseline");
static_assert(&FastestKernels({true, false}) == &kKernelTable[2] && &FastestKernels({true, true}) == &kKernelTable[3]);
static_assert(&FastestKernels({false, true}) == &kKernelTable[1], "the AVX2 row takes SSSE3's packing too");

}  // namespace inkband
