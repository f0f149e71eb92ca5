// Bundles.h: application bundles planted in throw-away folders for the catalog tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velmora::test {

// An XML property list holding one dictionary of text values.
[[nodiscard]] std::string textPlist(const std::map<std::string, std::string>& values);

// Creates bundle/Contents/Info.plist with the given text values and answers the bundle's path.
std::string plantBundle(const std::filesystem::path& bundle, const std::map<std::string, std::string>& values);

// A bundle with only its identifier (and, when not empty, its version).
std::string plantApp(const std::filesystem::path& bundle, const std::string& bundleId, const std::string& version = {});

} // namespace velmora::test
