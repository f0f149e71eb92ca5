// KempaScore.h: one number from 0 to 100 that says how orderly the Mac is.
//
// The score falls with the junk of the last scan (safe items weigh four
// times as much as items to review), with the leftovers of deleted
// applications and with login items whose program is missing. Each penalty
// has its cap and the caps add up to 100. A pure function of its inputs;
// negative inputs count as 0.
#pragma once

#include "Scanners/Finding.h"

#include <cstdint>
#include <vector>

namespace velmora {

struct KempaScore {
    int value = 100;

    KempaScore(std::int64_t safeBytes, std::int64_t reviewBytes, std::int64_t orphanBytes, long brokenStartup);
    // The safe and review bytes summed over the findings by level.
    KempaScore(const std::vector<Finding>& findings, std::int64_t orphanBytes, long brokenStartup);

    friend bool operator==(const KempaScore&, const KempaScore&) = default;
};

} // namespace velmora
