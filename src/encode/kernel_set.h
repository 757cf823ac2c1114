// The record of the hot kernels of one instruction-set level: what the
// levels really differ in. encode/kernel_table.h holds one row per level; a
// context runs the row OutputOpen picked for the processor, and every row
// gives the plain row's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/output_context.h"
#include "encode/raster_line.h"
#include "platform/cpu_features.h"

namespace inkband {

struct KernelSet {
    // "plain", "SSE2", "SSSE3", "AVX2": for the tests' and the benchmark's
    // messages.
    const char* name;
    // What the processor must offer to run the row (SSE2, the x86-64
    // baseline, is taken for granted).
    CpuFeatures needs;

    // Span search: the first non-zero byte of bytes[from, to) (`to` when
    // there is none) and the last (from - 1 when there is none). Read
    // nothing outside the range.
    int32_t (*firstNonZeroByte)(const unsigned char* bytes, int32_t from, int32_t to) noexcept;
    int32_t (*lastNonZeroByte)(const unsigned char* bytes, int32_t from, int32_t to) noexcept;

    // The run-length coder of the line records (encode/run_length.h).
    uint16_t (*encodeRuns)(unsigned char* output, const unsigned char* input, uint16_t n) noexcept;

    // The packing of a 3-level, 2-bit plane line in place
    // (encode/line_capture.h).
    void (*packTernaryLine)(WorkingLine& line) noexcept;

    // The conversion of a 4-bit input line into an output plane's codes
    // (encode/ten_plane_split.h), and how the ten-plane split uses it: on
    // every input byte up to the last declared pixel (the reference), or
    // only on those from the first to the last non-zero one.
    int32_t (*convertPlaneLine)(unsigned char* output, const unsigned char* input, int32_t inputBytes,
                                int16_t inShift, int16_t outShift, int16_t splitVariant, int outputPlane) noexcept;
    bool splitConvertsWholeLines;

    // Per-line work built on the kernels above, instantiated once for each
    // row (kernel_table.h checks that each row names its own), so that it
    // calls the row's kernels directly and the level is chosen once per
    // record or line, not per kernel call: the record of a line with data
    // (encode/line_record.h), and the ten-plane split of a line
    // (encode/ten_plane_split.h).
    void (*appendDataRecord)(const LinePosition& position, OutputBlock& block, const unsigned char* lineBytes) noexcept;
    void (*splitTenPlanes)(OutputContext& context, const CallerLine& line) noexcept;
};

// Whether a processor with `cpu` runs the kernels of `kernels`.
constexpr bool Runs(const CpuFeatures& cpu, const KernelSet& kernels) noexcept {
    return (cpu.ssse3 || !kernels.needs.ssse3) && (cpu.avx2 || !kernels.needs.avx2);
}

}  // namespace inkband
