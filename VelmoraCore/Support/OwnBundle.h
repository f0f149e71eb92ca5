// OwnBundle.h: the app's own bundle identifiers, and the test that keeps the
// catalogs from offering the app itself for removal or update.
#pragma once

#include <string_view>

namespace velmora {

// The app's bundle identifier.
inline constexpr std::string_view kAppBundleIdentifier = "com.sorvanto.app";
// The app's former bundle identifier, still the app's own.
inline constexpr std::string_view kLegacyAppBundleIdentifier = "cz.tolvar.velmora";

// True for the app's identifier or its former one, compared exactly (letter case counts).
[[nodiscard]] bool isOwnBundle(std::string_view bundleIdentifier);

} // namespace velmora
