// The console report, followed by a table of library/baseline ratios of the median times and
// of peak memory against its limit.
#ifndef ZORRT_BENCH_COMPARISON_REPORTER_H
#define ZORRT_BENCH_COMPARISON_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorbench {

// The benchmark counter that holds the peak memory growth of one call, in MiB.
constexpr const char* kPeakCounter = "peak_MiB";

// One library benchmark against its baseline, by registered name.
struct Comparison {
    std::string title;
    std::string library;
    std::string baseline;
    double timeGoal = 0;            // the largest acceptable ratio
    std::uint64_t memoryLimit = 0;  // bytes; 0 when peak memory has no goal
};

class ComparisonReporter final : public benchmark::ConsoleReporter {
public:
    ComparisonReporter(OutputOptions options, std::vector<Comparison> comparisons);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Median {
        double seconds = 0;
        double peakMiB = -1;  // negative when not measured
    };

    void printTimes(std::ostream& out) const;
    void printMemory(std::ostream& out) const;
    const Median* find(const std::string& name) const;

    std::vector<Comparison> comparisons_;
    std::map<std::string, Median> medians_;
};

}  // namespace zorbench

#endif  // ZORRT_BENCH_COMPARISON_REPORTER_H
