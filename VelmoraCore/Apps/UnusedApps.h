// UnusedApps.h: installed applications that have not been used for a long time.
//
// unusedApps() looks at the ".app" entries directly inside each folder and
// keeps those whose last use, as `lastUsed` tells, lies more than `days`
// before `now`: never Apple's own applications, never this app, never one
// that runs now, never one whose last use is unknown. Each kept bundle is
// measured; the list comes largest first. It only reads and never throws.
#pragma once

#include "Apps/LastUsed.h"
#include "Platform/Clock.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmora {

struct UnusedApp {
    std::string path;  // the bundle, as listed; also its identity
    Date lastUsed;
    std::int64_t bytes = 0;  // allocated size of the bundle

    [[nodiscard]] const std::string& id() const { return path; }
    // The file name without its extension: Foo.app gives Foo.
    [[nodiscard]] std::string name() const;

    friend bool operator==(const UnusedApp&, const UnusedApp&) = default;
};

// `running` holds the bundle identifiers of the applications running now.
[[nodiscard]] std::vector<UnusedApp> unusedApps(const std::vector<std::string>& dirs,
                                                const std::unordered_set<std::string>& running, double days,
                                                Date now, const LastUsedLookup& lastUsed);

} // namespace velmora
