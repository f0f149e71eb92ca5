// AppBundles.h: application bundles found in a folder, and the identifiers a bundle carries.
//
// appBundles() looks one folder level deep: the ".app" folders directly in
// the folder and those in its ordinary sub-folders (as Utilities holds
// them). It never follows a symbolic link it meets in the folder and never
// searches deeper. embeddedIdentifiers() reads the bundle's own identifier
// and those of the components it embeds. Both only read, never throw, and
// answer less (never an error) when a folder or property list cannot be read.
#pragma once

#include "Apps/InfoPlist.h"

#include <set>
#include <string>
#include <vector>

namespace velmora {

// Paths folder + "/" + name of the bundles directly in `folder` (hidden
// names and links skipped), and folder + "/" + sub + "/" + name for each
// name ending in ".app" inside a sub-folder `sub`; in listing order.
[[nodiscard]] std::vector<std::string> appBundles(const std::string& folder);

// The bundle's "CFBundleIdentifier", and that of every bundle in its
// Contents/XPCServices, Contents/Library/LoginItems, Contents/PlugIns and
// Contents/Frameworks, exactly as written, each read as `use` allows.
[[nodiscard]] std::set<std::string> embeddedIdentifiers(const std::string& bundlePath,
                                                        IdentifierUse use = IdentifierUse::leaveAlone);

} // namespace velmora
