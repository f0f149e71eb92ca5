/*
 * Writes minimal application bundles: textPlist builds the XML, plantBundle stores it as
 * Contents/Info.plist, and plantApp supplies the identifier and version.
 */
#include "VelmoraCore/Apps/Bundles.h"

#include <fstream>

namespace velmora::test {

std::string textPlist(const std::map<std::string, std::string>& values) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // Keys and values go in unescaped, so they must not contain & or <.
    for (const auto& [key, value] : values) xml += "<key>" + key + "</key><string>" + value + "</string>\n";
    return xml + "</dict>\n</plist>\n";
}

std::string plantBundle(const std::filesystem::path& bundle, const std::map<std::string, std::string>& values) {
    std::filesystem::create_directories(bundle / "Contents");
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(bundle / "Contents/Info.plist", std::ios::binary) << textPlist(values);
    return bundle.string();
}

std::string plantApp(const std::filesystem::path& bundle, const std::string& bundleId, const std::string& version) {
    std::map<std::string, std::string> values{{"CFBundleIdentifier", bundleId}};
    // An empty version leaves the key out, which the catalog shows as "?".
    if (!version.empty()) values["CFBundleShortVersionString"] = version;
    return plantBundle(bundle, values);
}

} // namespace velmora::test
