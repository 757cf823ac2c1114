/*
 * Gathers the CPU time per iteration of each repetition under its row's name, so that the median
 * can be taken by name after the benchmarks have run.
 */
#include "bench_table.h"

#include <algorithm>
#include <cstdio>

namespace inkband::bench {

bool MedianCollector::ReportContext(const Context&) { return true; }

void MedianCollector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration) continue;
        if (run.error_occurred) {
            failures += run.benchmark_name() + ": " + run.error_message + "\n";
            continue;
        }
        const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        // The bare name, without the iteration and repeat suffixes, so a row is found under the
        // name it was registered with.
        seconds_[run.run_name.function_name].push_back(seconds);
        std::fputc('.', stderr);
        std::fflush(stderr);
    }
}

double MedianCollector::Median(const std::string& name) const {
    const auto found = seconds_.find(name);
    if (found == seconds_.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Of 2, 4, 6 and 8 the median is 5.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace inkband::bench
