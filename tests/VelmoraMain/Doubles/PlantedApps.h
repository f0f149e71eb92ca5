// PlantedApps.h: application bundles and Library files planted in a sandbox.
//
// plantApp() makes name + ".app" with an Info.plist (identifier, version,
// executable) and a main executable, a copy of /bin/sleep, so a test can run
// the application's main program. plantFile() writes a file below the
// sandbox's home, its folders made on the way.
#pragma once

#include "Safety/Fixture.h"

#include <string>

namespace velmora::test {

std::string plantApp(const std::string& folder, const std::string& name, const std::string& bundleId,
                     const std::string& version = "1.0");
std::string plantFile(const Fixture& fixture, const std::string& homeRelative, const std::string& bytes);

} // namespace velmora::test
