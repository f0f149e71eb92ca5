#include "Apps/InfoPlist.h"

namespace velmora {

std::optional<PlistDictionary> infoPlist(const std::string& bundlePath) {
    auto value = readPropertyList(bundlePath + "/Contents/Info.plist");
    if (!value || value->dictionary() == nullptr) return std::nullopt;
    return std::get<PlistDictionary>(std::move(value->value));
}

} // namespace velmora
