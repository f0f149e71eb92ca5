// SystemLeftovers.h: what an application left in the system-wide Library folders.
//
// The entries named after a bundle identifier (the identifier itself, or it
// followed by "." and more) in eight folders of a root such as "/Library".
// The name alone decides: no guard or identity test is applied, so the
// result is for showing, and any removal goes through the guards. Never
// throws; a folder that cannot be listed contributes nothing.
#pragma once

#include <string>
#include <vector>

namespace velmora {

// Paths root + "/" + folder + "/" + name, folder by folder in a fixed order
// (LaunchDaemons, LaunchAgents, PrivilegedHelperTools, Application Support,
// Caches, Preferences, Logs, Extensions), each in listing order. Empty for
// an identifier too general to match files by.
[[nodiscard]] std::vector<std::string> systemLeftovers(const std::string& bundleId, const std::string& root);

} // namespace velmora
