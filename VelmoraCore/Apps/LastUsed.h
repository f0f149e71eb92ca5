// LastUsed.h: when an application was last used, as the system can tell.
//
// spotlightLastUsed() answers the last-used date of an application bundle:
// the access time of its main executable (Contents/MacOS/ followed by the
// Info.plist's "CFBundleExecutable"). It answers nothing when the bundle
// names no plain executable, the executable is missing, or its file system
// keeps no access times. It is the default lookup of the application
// catalogs, which take any function of the same shape in its place.
#pragma once

#include "Platform/Clock.h"

#include <functional>
#include <optional>
#include <string>

namespace velmora {

using LastUsedLookup = std::function<std::optional<Date>(const std::string& bundlePath)>;

[[nodiscard]] std::optional<Date> spotlightLastUsed(const std::string& bundlePath);

} // namespace velmora
