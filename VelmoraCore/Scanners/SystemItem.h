// SystemItem.h: one system-wide item the privileged helper may act on, as the system page lists it.
//
// A plain value identified by its path: the identity and mark the scan saw
// (which the helper requires again before it sets the item aside), what kind
// of item it is, which zone folder it lies in, the launchd Label or identifier the system guard
// approved (none for a property list the user may not read), the installed
// application that owns it, its allocated size and, for a launch daemon,
// whether launchd has it switched off. Its texts are Czech, looked up
// through the translate hook.
#pragma once

#include "Platform/FileIdentity.h"
#include "Safety/EntryMark.h"
#include "System/SystemGuard.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct SystemItem {
    enum class Kind { orphan, owned, cache };
    static constexpr std::array<Kind, 3> allKinds{Kind::orphan, Kind::owned, Kind::cache};

    std::string path;  // root + zone folder + "/" + entry name
    FileIdentity identity;
    EntryMark mark;
    Kind kind = Kind::orphan;
    SystemGuard::Zone zone = SystemGuard::Zone::daemons;
    std::optional<std::string> label;
    std::optional<std::string> owner;  // the name of the owning installed application
    std::int64_t bytes = 0;
    bool disabled = false;  // a launch daemon that launchd reports switched off

    [[nodiscard]] const std::string& id() const { return path; }
    // The last path component.
    [[nodiscard]] std::string name() const;
    // What the item is, whom it belongs to and whether it is switched off, in one line.
    [[nodiscard]] std::string explanation() const;

    friend bool operator==(const SystemItem&, const SystemItem&) = default;
};

// The heading the system page groups items of a kind under.
[[nodiscard]] std::string title(SystemItem::Kind kind);

} // namespace velmora
