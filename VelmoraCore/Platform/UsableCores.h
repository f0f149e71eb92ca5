// UsableCores.h: how many processors this process may run on.
//
// A process pinned to a few cores (taskset, a container's cpuset) sees the
// machine's whole count in std::thread::hardware_concurrency(); threads
// sized by that crowd the few cores it has, and the window's thread waits
// behind them.
#pragma once

namespace velmora {

// The processors in this thread's affinity mask; at least 1.
[[nodiscard]] unsigned usableCores();

} // namespace velmora
