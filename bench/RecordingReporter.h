// RecordingReporter.h: the console report, plus each benchmark's real time
// per iteration (the median one when the run was repeated), so a program can
// print ratios against the outside tools it ran in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.contains(run.run_name.function_name))
                seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && run.iterations > 0) {
                seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
                medians.insert(run.run_name.function_name);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;

private:
    std::set<std::string> medians;
};

} // namespace velmora::bench
