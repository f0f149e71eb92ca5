#include "Apps/LastUsed.h"

#include "Platform/FileTimes.h"
#include "Apps/InfoPlist.h"

namespace velmora {

std::optional<Date> spotlightLastUsed(const std::string& bundlePath) {
    const auto info = infoPlist(bundlePath);
    if (!info) return std::nullopt;
    const auto executable = textValue(*info, "CFBundleExecutable");
    // A name with "/" or ".." would date a file outside the bundle.
    if (!executable || executable->empty() || *executable == "." || *executable == ".." ||
        executable->find('/') != std::string::npos)
        return std::nullopt;
    return accessDate(bundlePath + "/Contents/MacOS/" + *executable);
}

} // namespace velmora
