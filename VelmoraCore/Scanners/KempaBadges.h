// KempaBadges.h: two achievements read from the operation log.
//
// weekInOrder: a cleanup finished within the last 7 days and nothing was
// left unfinished or failed in that time. month: each of the last four
// weeks, [0, 7), [7, 14), [14, 21) and [21, 28) days back, holds a finished
// cleanup. A history without any finished cleanup earns no badges at all,
// not two false ones. Records dated in the future are no cleanups, but an
// unfinished or failed one still spoils the week. A pure function.
#pragma once

#include "Platform/Clock.h"
#include "Safety/LogRecord.h"

#include <optional>
#include <vector>

namespace velmora {

struct KempaBadges {
    bool weekInOrder = false;
    bool month = false;

    // Nothing when the history holds no finished cleanup.
    [[nodiscard]] static std::optional<KempaBadges> fromHistory(const std::vector<LogRecord>& history, Date now);

    friend bool operator==(const KempaBadges&, const KempaBadges&) = default;
};

} // namespace velmora
