// ProtectedPlaces.h: the constant tables of what is never touched and where
// cleaning is allowed at all.
//
// Home-relative entries are joined to a canonical home with "/". The order
// of each list matters: the first matching entry names a refusal, and the
// first containing zone decides a path's zone. PathGuard applies the tables;
// nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::protectedPlaces {

// The folders under the home where cleaning is allowed (17).
[[nodiscard]] const std::vector<std::string>& zoneNames();
// Places under the home that are never touched (44).
[[nodiscard]] const std::vector<std::string>& protectedHome();
// Absolute places that are never touched (14).
[[nodiscard]] const std::vector<std::string>& protectedSystem();
// Lower-case extensions of packages that hold a user's library or keys.
[[nodiscard]] bool isProtectedPackageExtension(std::string_view lowerCaseExtension);
// Home-relative folders whose entries are named after the app that owns them (10).
[[nodiscard]] const std::vector<std::string>& appLibraryFolders();
// Whether an entry name (normalised: NFC, lower-case) in one of those folders is Apple's own data.
[[nodiscard]] bool isAppleDataName(std::string_view normalizedName);

} // namespace velmora::protectedPlaces
