// BundleIdentifiers.h: the text tests that decide what a name may be matched by.
//
// looksLikeBundleId() tells a reverse-DNS name ("com.example.app") from any
// other name; isSpecificBundleId() says whether an identifier is narrow
// enough to match other files by it (never one of Apple's, no spaces or
// slashes). hasInvalidLabelCharacter() guards launchd labels and Homebrew
// cask tokens, which must stay plain ASCII. Pure functions of their text.
#pragma once

#include <string_view>

namespace velmora {

// At least three non-empty dot-separated parts, the first 1 to 6 letters.
[[nodiscard]] bool looksLikeBundleId(std::string_view text);
// At least three parts, not under "com.apple.", only letters, numbers, "-", "." and "_".
[[nodiscard]] bool isSpecificBundleId(std::string_view text);
// True at the first scalar outside ASCII letters and digits, ".", "_" and "-".
[[nodiscard]] bool hasInvalidLabelCharacter(std::string_view text);
// A launchd label or cask token we will pass to a program: 1 to 199
// characters of A-Z, a-z, 0-9, ".", "_" and "-", not beginning with "-".
[[nodiscard]] bool validLabel(std::string_view label);

} // namespace velmora
