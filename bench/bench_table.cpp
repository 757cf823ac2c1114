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
        const double realSeconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        seconds_[run.run_name.function_name].push_back(seconds);
        realSeconds_[run.run_name.function_name].push_back(realSeconds);
        // A row with arguments under its whole name too ("BM_Page/2").
        if (!run.run_name.args.empty()) {
            seconds_[run.run_name.function_name + "/" + run.run_name.args].push_back(seconds);
            realSeconds_[run.run_name.function_name + "/" + run.run_name.args].push_back(realSeconds);
        }
        std::fputc('.', stderr);
        std::fflush(stderr);
    }
}

namespace {

double MedianOf(const std::map<std::string, std::vector<double>>& seconds, const std::string& name) {
    const auto found = seconds.find(name);
    if (found == seconds.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

double MedianCollector::Median(const std::string& name) const { return MedianOf(seconds_, name); }

double MedianCollector::RealMedian(const std::string& name) const { return MedianOf(realSeconds_, name); }

}  // namespace inkband::bench
