// PeakMemory.h: the process's peak resident size, as the benchmarks report it.
//
// The peak is the whole process's, so a benchmark's own figure needs a
// process of its own (--benchmark_filter).
#pragma once

#include <sys/resource.h>

namespace velmora::bench {

inline double peakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

} // namespace velmora::bench
