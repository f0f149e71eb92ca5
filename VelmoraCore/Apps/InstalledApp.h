// InstalledApp.h: one application of the catalog, as the applications page lists it.
//
// A plain value identified by its bundle path. `refusal` says why the path
// guard would not let the user remove it; an approved bundle has none. A
// bundle whose Info.plist cannot be read whole is an application all the
// same: it has its folder's name and what its keys give as far as the list
// can be read, an empty identifier and version "?" where they give nothing.
// Such an identifier keeps the application's data from being offered as
// leftovers, but finds none of it to offer with the application's uninstall.
#pragma once

#include "Platform/Clock.h"
#include "Safety/Refusal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct InstalledApp {
    std::string path;     // the ".app" bundle as listed, not resolved
    std::string name;     // the bundle's file name without its extension
    std::string bundleId; // "CFBundleIdentifier" as written; empty when the Info.plist gives none
    std::string version;  // "CFBundleShortVersionString", or "?"
    std::string source;   // "App Store", "Homebrew" or the localised "Mimo App Store"
    std::int64_t bytes = 0;
    std::optional<Date> lastUsed;
    std::optional<Refusal> refusal;

    [[nodiscard]] const std::string& id() const { return path; }

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace velmora
