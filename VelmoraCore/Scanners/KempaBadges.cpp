/*
 * Turns the finished records into ages in days once and reads both badges from that list, going
 * back to the whole history only for unfinished and failed records.
 */
#include "Scanners/KempaBadges.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace velmora {
namespace {

double ageInDays(const LogRecord& record, Date now) {
    return std::chrono::duration<double>(now - record.date).count() / 86'400.0;
}

} // namespace

std::optional<KempaBadges> KempaBadges::fromHistory(const std::vector<LogRecord>& history, Date now) {
    std::vector<double> cleanupAges;
    for (const LogRecord& record : history) {
        if (record.phase != Phase::done) continue;
        const double age = ageInDays(record, now);
        if (age >= 0) cleanupAges.push_back(age);
    }
    if (cleanupAges.empty()) return std::nullopt;

    KempaBadges badges;
    const bool recentCleanup = std::ranges::any_of(cleanupAges, [](double age) { return age <= 7.0; });
    const bool recentTrouble = std::ranges::any_of(history, [&](const LogRecord& record) {
        // The age has no lower bound here: a failure dated a day ahead has age -1, which is within
        // 7 and spoils the week.
        return (record.phase == Phase::intent || record.phase == Phase::failed) && ageInDays(record, now) <= 7.0;
    });
    badges.weekInOrder = recentCleanup && !recentTrouble;

    constexpr std::array<double, 4> kWeekStarts{0.0, 7.0, 14.0, 21.0};
    badges.month = std::ranges::all_of(kWeekStarts, [&](double start) {
        // Half-open windows: an age of exactly 7.0 fills the second week only, though it still
        // counts as recent above.
        return std::ranges::any_of(cleanupAges, [&](double age) { return age >= start && age < start + 7.0; });
    });
    return badges;
}

} // namespace velmora
