// SystemVersion.h: the version of the running operating system, as update checks compare it.
//
// Appcasts and the App Store state the lowest macOS version an update needs.
// The system targets macOS 15 or later, so the platform answers the version
// it targets, written as major.minor.patch.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kRunningSystemVersion = "15.0.0";

} // namespace velmora
