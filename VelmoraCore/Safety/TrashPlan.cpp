/*
 * Sums the measured bytes of a plan's items in 64 bits; an empty plan gives 0.
 */
#include "Safety/TrashPlan.h"

#include <numeric>

namespace velmora {

std::int64_t TrashPlan::bytes() const {
    return std::accumulate(items.begin(), items.end(), std::int64_t{0},
                           [](std::int64_t sum, const TrashItem& item) { return sum + item.measurement.bytes; });
}

} // namespace velmora
