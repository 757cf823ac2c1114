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
    // The same in wall-clock seconds.
    double RealMedian(const std::string& name) const;
    std::string failures;  // benchmarks that reported an error

private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, std::vector<double>> realSeconds_;
};

// Hands every report to two reporters: Google Benchmark's own table and a
// collector.
class TeeReporter : public benchmark::BenchmarkReporter {
public:
    TeeReporter(benchmark::BenchmarkReporter& first, benchmark::BenchmarkReporter& second)
        : first_(first), second_(second) {}
    bool ReportContext(const Context& context) override {
        const bool a = first_.ReportContext(context);
        const bool b = second_.ReportContext(context);
        return a && b;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        first_.ReportRuns(runs);
        second_.ReportRuns(runs);
    }
    void Finalize() override {
        first_.Finalize();
        second_.Finalize();
    }

private:
    benchmark::BenchmarkReporter& first_;
    benchmark::BenchmarkReporter& second_;
};

}  // namespace inkband::bench
