// RecordingReporter.h: the console report, plus each benchmark's real time
// per iteration (the median one when the run was repeated), so a program can
// print ratios against the outside tools it ran in the same process; its CPU
// time as well, for tools that report CPU time (openssl speed), and each
// user counter (the median one likewise), keyed by benchmark and counter name.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.contains(run.run_name.function_name))
                record(run);
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && run.iterations > 0) {
                record(run);
                medians.insert(run.run_name.function_name);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;
    std::map<std::pair<std::string, std::string>, double> counters;

private:
    void record(const Run& run) {
        const auto iterations = static_cast<double>(run.iterations);
        seconds[run.run_name.function_name] = run.real_accumulated_time / iterations;
        cpuSeconds[run.run_name.function_name] = run.cpu_accumulated_time / iterations;
        for (const auto& [name, counter] : run.counters) counters[{run.run_name.function_name, name}] = counter.value;
    }

    std::set<std::string> medians;
};

} // namespace velmora::bench
