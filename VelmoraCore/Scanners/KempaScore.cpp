/*
 * Takes four capped penalties, for three byte counts and one item count, from 100 and rounds the
 * rest to a whole number; the constructor over findings only sums bytes by level and delegates.
 */
#include "Scanners/KempaScore.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// A decimal gigabyte, as disks are sold.
constexpr double kGigabyte = 1'000'000'000.0;

double gigabytes(std::int64_t bytes) { return static_cast<double>(std::max<std::int64_t>(bytes, 0)) / kGigabyte; }

double penalty(double amount, double pointsEach, double cap) { return std::min(amount * pointsEach, cap); }

std::int64_t bytesAt(const std::vector<Finding>& findings, Level level) {
    std::int64_t sum = 0;
    for (const Finding& finding : findings)
        if (finding.level == level) sum += finding.measurement.bytes;
    return sum;
}

} // namespace

KempaScore::KempaScore(std::int64_t safeBytes, std::int64_t reviewBytes, std::int64_t orphanBytes,
                       long brokenStartup) {
    // A negative count would otherwise become a negative penalty and raise the score.
    const double broken = static_cast<double>(std::max(brokenStartup, 0L));
    // 5 GB safe, 30 GB to review, no orphans and one broken item cost 20 + 20 + 0 + 5 points and
    // leave 55; the 30 review points stop at their cap of 20.
    const double raw = 100.0 - (penalty(gigabytes(safeBytes), 4.0, 40.0) + penalty(gigabytes(reviewBytes), 1.0, 20.0) +
                                penalty(gigabytes(orphanBytes), 4.0, 20.0) + penalty(broken, 5.0, 20.0));
    // std::round rounds halves away from zero.
    value = static_cast<int>(std::clamp(std::round(raw), 0.0, 100.0));
}

KempaScore::KempaScore(const std::vector<Finding>& findings, std::int64_t orphanBytes, long brokenStartup)
    : KempaScore(bytesAt(findings, Level::safe), bytesAt(findings, Level::review), orphanBytes, brokenStartup) {}

} // namespace velmora
