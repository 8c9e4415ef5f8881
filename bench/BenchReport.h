#pragma once

// What the benchmarks that print ratios share: the fastest of the repetitions
// as their statistic, and a reporter that keeps it for each benchmark. On a
// shared machine other work only ever adds time, so the fastest run is the
// one least disturbed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace BenchReport {

// For ComputeStatistics("min", fastest).
inline double fastest(const std::vector<double>& runs) {
    return *std::min_element(runs.begin(), runs.end());
}

// Keeps, for each benchmark ("name/args"), the seconds of its fastest run.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" &&
                !run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace BenchReport
