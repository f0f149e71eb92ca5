#include "Platform/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace velmora {

unsigned usableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    // A mask wider than cpu_set_t: the machine's count is the best left.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace velmora
