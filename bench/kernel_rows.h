// Per-kernel rows: each of the module's hot kernels timed against its plain
// (byte-at-a-time or table) version, the test oracle, on lines of the
// benchmark's pages. The kernels are reached inside the module the way the
// tests reach them.
#pragma once

#include <string>
#include <vector>

namespace inkband::bench {

struct KernelRow {
    std::string title;
    std::string plain;  // benchmark names
    std::string fast;
    std::string note;   // what the row works on
};

// The fastest kernel level of this processor, by name ("AVX2" ...).
const char* KernelLevelName();

// Checks that every fast kernel gives its plain version's result on the
// rows' inputs (empty when so, else the first difference), then registers
// the rows' benchmarks with `repetitions` repetitions each.
std::string RegisterKernelRows(int repetitions, std::vector<KernelRow>& rows);

}  // namespace inkband::bench
