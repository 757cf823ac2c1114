#include "kernel_rows.h"

namespace inkband::bench {

std::string RegisterKernelRows(int, std::vector<KernelRow>&) { return ""; }

}  // namespace inkband::bench
