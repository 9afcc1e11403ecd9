/*
 * Picks the medians out of the benchmark runs as they pass to the console report, then appends two
 * tables that set each library case against its baseline. ReportRuns files the medians in medians_
 * by registered name, and Finalize reads that map, so the tables need every run to have been
 * reported first. A comparison refers to its two benchmarks by name alone, and a name without a
 * median drops it from the time table.
 */
#include "comparison_reporter.h"

#include "fixtures.h"

#include <cstdio>
#include <ostream>
#include <utility>

namespace zorbench {

ComparisonReporter::ComparisonReporter(OutputOptions options, std::vector<Comparison> comparisons)
    : ConsoleReporter(options), comparisons_(std::move(comparisons))
{
}

void ComparisonReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Failed runs, single repetitions and the other aggregates are passed over here but still
        // reach the console report below.
        if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
            run.aggregate_name != "median")
            continue;
        Median& median = medians_[run.run_name.function_name];
        // The adjusted time is in the run's own unit, so dividing by that unit's multiplier gives
        // seconds: 12.5 ms / 1000 = 0.0125.
        median.seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const auto peak = run.counters.find(kPeakCounter);
        if (peak != run.counters.end())
            median.peakMiB = peak->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
}

const ComparisonReporter::Median* ComparisonReporter::find(const std::string& name) const
{
    const auto found = medians_.find(name);
    return found == medians_.end() ? nullptr : &found->second;
}

void ComparisonReporter::printTimes(std::ostream& out) const
{
    out << "\nMedian times, library / baseline:\n";
    char header[160];
    std::snprintf(header, sizeof header, "  %-26s %12s %12s %8s\n", "case", "zorrt", "baseline",
                  "ratio");
    out << header;
    for (const Comparison& c : comparisons_) {
        const Median* library = find(c.library);
        const Median* baseline = find(c.baseline);
        // A benchmark that did not run has no median, and a zero baseline cannot be divided by.
        if (library == nullptr || baseline == nullptr || baseline->seconds <= 0)
            continue;
        // 10.5 ms against 10 ms gives 1.050x and meets a goal of 1.10; 12 ms gives 1.200x and
        // misses it.
        const double ratio = library->seconds / baseline->seconds;
        char verdict[40] = "(no goal)";
        if (c.timeGoal > 0)
            std::snprintf(verdict, sizeof verdict, "(goal %.2fx) %s", c.timeGoal,
                          ratio <= c.timeGoal ? "met" : "MISSED");
        char line[160];
        std::snprintf(line, sizeof line, "  %-26s %9.2f ms %9.2f ms %7.3fx  %s\n", c.title.c_str(),
                      library->seconds * 1e3, baseline->seconds * 1e3, ratio, verdict);
        out << line;
    }
}

void ComparisonReporter::printMemory(std::ostream& out) const
{
    out << "\nMedian peak memory growth of one call (VmHWM after a reset by clear_refs):\n";
    for (const Comparison& c : comparisons_) {
        const Median* library = find(c.library);
        const Median* baseline = find(c.baseline);
        // peakMiB stays at -1 for a benchmark that sets no peak counter, and such a case gets no
        // row.
        if (library == nullptr || library->peakMiB < 0)
            continue;
        char line[200];
        // Unlike in the time table, a missing baseline does not drop the row; it is printed as
        // -1.0.
        const double baselineMiB = baseline != nullptr ? baseline->peakMiB : -1;
        if (c.memoryLimit != 0) {
            const double limitMiB = static_cast<double>(c.memoryLimit) / kMiB;
            std::snprintf(line, sizeof line,
                          "  %-26s %9.1f MiB (baseline %7.1f MiB)  limit %7.1f MiB %s\n",
                          c.title.c_str(), library->peakMiB, baselineMiB, limitMiB,
                          library->peakMiB <= limitMiB ? "met" : "MISSED");
        } else {
            std::snprintf(line, sizeof line, "  %-26s %9.1f MiB (baseline %7.1f MiB)  no limit\n",
                          c.title.c_str(), library->peakMiB, baselineMiB);
        }
        out << line;
    }
}

void ComparisonReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    printTimes(out);
    printMemory(out);
    out << std::flush;
}

}  // namespace zorbench
