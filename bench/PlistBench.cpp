// PlistBench: what one hostile property-list read costs in time and memory.
//
// The list is the one a root helper may be handed as an Info.plist: just
// under the 4,000,000-byte read limit, an array of 1,300 references to one
// shared array of 3,000 references, so that a reader copying shared objects
// would build 3.9 million values (about 350 MB) from it. The rest of the
// file is padding, which must buy no larger budget. BM_wholeList reads it
// whole (it must be refused); BM_oneKey reads the identifier of a dictionary
// holding the same bomb under another key. Each reports the process's peak
// resident memory after its runs as peak_rss_MiB: run one benchmark per
// process (--benchmark_filter) to read a benchmark's own peak.
#include "PeakMemory.h"
#include "Platform/PropertyList.h"
#include "Support/BinaryPlist.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velmora::parsePropertyList;

using velmora::test::binaryPlist;
using velmora::test::sharedArray;

// The objects followed by unreferenced data that fills the list up to `size` bytes.
std::string binaryList(std::vector<std::string> objects, std::size_t size) {
    std::size_t taken = 8 + 32 + 4 * (objects.size() + 1);
    for (const std::string& object : objects) taken += object.size();
    objects.push_back(velmora::test::unreferencedData(size - taken - 6));
    return binaryPlist(objects);
}

constexpr std::size_t kListBytes = 3'999'999;

void BM_wholeList(benchmark::State& state) {
    const std::string list = binaryList({sharedArray(1'300, 1), sharedArray(3'000, 2), "\x09"}, kListBytes);
    bool read = false;
    for (auto _ : state) {
        auto value = parsePropertyList(list);
        read = value.has_value();
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = static_cast<double>(list.size());
    state.counters["read"] = read ? 1 : 0;
    state.counters["peak_rss_MiB"] = velmora::bench::peakRssMiB();
}
BENCHMARK(BM_wholeList)->Unit(benchmark::kMillisecond);

void BM_oneKey(benchmark::State& state) {
    const std::string list = binaryList({std::string("\xD2\x00\x01\x00\x03\x00\x02\x00\x04", 9),
                                         "\x5F\x10\x12" "CFBundleIdentifier", "\x5F\x10\x0F" "com.example.app",
                                         "\x54" "Bomb", sharedArray(1'300, 5), sharedArray(3'000, 6), "\x09"},
                                        kListBytes);
    bool read = false;
    for (auto _ : state) {
        auto value = parsePropertyList(list, "CFBundleIdentifier");
        read = value.has_value();
        benchmark::DoNotOptimize(value);
    }
    state.counters["read"] = read ? 1 : 0;
    state.counters["peak_rss_MiB"] = velmora::bench::peakRssMiB();
}
BENCHMARK(BM_oneKey)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
