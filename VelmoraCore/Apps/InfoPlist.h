// InfoPlist.h: the Info.plist of an application bundle, as catalogs and guards read it.
//
// infoPlist() reads bundle + "/Contents/Info.plist" (links followed, as the
// bundle's own layout may use them), XML or binary, and answers its top-level
// dictionary. Anything else gives nothing: no file, not a regular file, more
// than kPlistReadLimit bytes, bytes that do not parse, another top-level
// kind. It never throws and never blocks on a FIFO or device.
// infoPlistText() reads one text value as far as the list allows
// (salvageTextValue), so a list that is damaged or cut off after the value,
// or too large, still yields it: catalogs use it to know what is installed
// and so what to leave alone.
// bundleIdentifier() reads "CFBundleIdentifier" as its use allows: to leave
// files alone, as far as the list allows; to offer files for removal, only
// from a list read whole. A damaged list can give a wrong text (a cut or
// garbled binary list may point the key at another of its texts), and what
// a wrong identifier finds must never be offered, let alone ticked.
#pragma once

#include "Platform/PropertyList.h"

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<PlistDictionary> infoPlist(const std::string& bundlePath);
[[nodiscard]] std::optional<std::string> infoPlistText(const std::string& bundlePath, const std::string& key);

enum class IdentifierUse { leaveAlone, offerForRemoval };
[[nodiscard]] std::optional<std::string> bundleIdentifier(const std::string& bundlePath, IdentifierUse use);

} // namespace velmora
