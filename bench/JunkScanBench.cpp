// JunkScanBench: the junk scan of the library over N separate findings.
//
// A sandbox home (JunkHome.h) holds N entries that the shipped rules find,
// each checked by the path guard and measured; the scan of that home with
// the shipped table is timed, building the home is not. Before timing, the
// scan must find exactly the planted entries. The sandbox lies in TMPDIR:
//
//   build/release/bench/JunkScanBench
//   unshare -m sh -c 'mkdir -p /tmp/t && mount -t tmpfs tmpfs /tmp/t &&
//       TMPDIR=/tmp/t build/release/bench/JunkScanBench'
#include "JunkHome.h"

#include "Safety/Fixture.h"
#include "Scanners/Rule.h"
#include "Scanners/Scanner.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velmora;

double threadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The planted entries, and besides them only the sandbox's own samples.
bool foundEveryPlanted(const std::vector<Finding>& findings, std::vector<std::string> planted) {
    std::vector<std::string> found;
    for (const Finding& finding : findings) found.push_back(finding.path);
    std::ranges::sort(found);
    std::ranges::sort(planted);
    return std::ranges::includes(found, planted) && found.size() - planted.size() < 10;
}

void BM_junkScan(benchmark::State& state) {
    std::optional<Fixture> fixture(std::in_place);
    const std::vector<std::string> planted = bench::plantJunk(*fixture, static_cast<int>(state.range(0)));
    const Scanner scanner(fixture->pathGuard(), Rule::bundled());
    if (!foundEveryPlanted(scanner.scan(systemNow()), planted)) state.SkipWithError("the scan missed planted entries");
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        benchmark::DoNotOptimize(scanner.scan(systemNow()));
        cpu += threadCpuSeconds() - before;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    fixture.reset();
}
BENCHMARK(BM_junkScan)->Arg(5'000)->Arg(50'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
