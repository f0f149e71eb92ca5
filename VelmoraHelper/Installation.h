// Installation.h: where an installed system keeps the helper's pieces.
//
// The helper lives inside the app's bundle, as it would for the platform's
// service management, and admits only the app's main executable there. The
// store's parent folder is made by the install step (the service unit or
// HelperLauncher), root-owned with mode 0755; the store makes its own folders.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kInstalledApp = "/Applications/Sorvanto.app/Contents/MacOS/Sorvanto";
inline constexpr std::string_view kInstalledHelper = "/Applications/Sorvanto.app/Contents/MacOS/VelmoraHelper";
inline constexpr std::string_view kStoreParent = "/Library/Application Support";

} // namespace velmora
