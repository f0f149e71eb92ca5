// SystemGuard.h: the gate every system-wide item passes before the helper touches it.
//
// Much narrower than the user-side path guard: an item must lie directly in
// one of six zone folders (one folder deeper for applications), bear no Apple
// name and none of ours, be of the kind its zone holds, and be no link, no
// immutable or cloud-only file and on the system volume; launchd property
// lists must carry a clean Label. classify() looks only at the text; check()
// also examines the item, never following a link. Neither throws nor changes
// the disk, and no descriptor outlives the call. The disk can change after
// check(), so callers compare the approved identity and mark again just
// before acting.
#pragma once

#include "Platform/FileIdentity.h"
#include "Safety/EntryMark.h"
#include "Safety/Refusal.h"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct SystemGuard {
    enum class Zone { daemons, agents, tools, caches, logs, applications };
    static constexpr std::array<Zone, 6> allZones{Zone::daemons, Zone::agents, Zone::tools,
                                                  Zone::caches,  Zone::logs,   Zone::applications};

    struct Approved {
        std::string path;  // exactly as given to check()
        Zone zone;
        FileIdentity identity;  // of the item itself, not following a link
        EntryMark mark;         // what tells it from a newcomer given its inode
        std::optional<std::string> label;  // the launchd Label, daemons and agents only

        friend bool operator==(const Approved&, const Approved&) = default;
    };

    struct Classified {
        Zone zone;
        std::vector<std::string> components;  // of the whole path
    };

    // Put in front of every zone folder: empty for the real system, a sandbox folder in tests.
    std::string root;

    // The zone folder relative to the root: "Library/LaunchDaemons", …, "Applications".
    [[nodiscard]] static std::string_view rawValue(Zone zone);
    // Exactly the six raw values; anything else gives nothing.
    [[nodiscard]] static std::optional<Zone> zoneFromRawValue(std::string_view raw);

    // Text tests only; no file-system access.
    [[nodiscard]] std::expected<Classified, Refusal> classify(const std::string& path) const;
    // classify(), then the item on disk.
    [[nodiscard]] std::expected<Approved, Refusal> check(const std::string& path) const;
};

// After NFC and lower-casing, begins with "com.apple", "apple", "developer.apple" or "group.com.apple".
[[nodiscard]] bool isAppleName(std::string_view name);
// After NFC and lower-casing, one of this product's own names, former ones included.
[[nodiscard]] bool isOwnName(std::string_view name);
// The launchd Label of the property list `name` in the open folder; the entry is not followed.
[[nodiscard]] std::optional<std::string> plistLabel(int directoryFd, const std::string& name);
// The CFBundleIdentifier of the application bundle at `bundlePath`.
[[nodiscard]] std::optional<std::string> appBundleId(const std::string& bundlePath);

} // namespace velmora
