// The benchmark's rows and the table made of their medians. Each row is a
// set of timed runs whose median per-iteration CPU time the table shows; a
// row names the peer it is compared with.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace inkband::bench {

// Collects every repetition's CPU time per benchmark name, and prints a
// dot per run so that a long run shows progress.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // Median CPU seconds per iteration; 0 when the benchmark did not run.
    double Median(const std::string& name) const;
    std::string failures;  // benchmarks that reported an error

private:
    std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace inkband::bench
