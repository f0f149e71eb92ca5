/*
 * Puts real files on disk for tests and returns the path of what it made, replacing files an
 * earlier call left at the same path.
 */
#include "VelmoraMain/Doubles/PlantedApps.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace velmora::test {

// The strings go into the XML unescaped, so they must hold no & or <.
std::string plantApp(const std::string& folder, const std::string& name, const std::string& bundleId,
                     const std::string& version) {
    const fs::path bundle = fs::path(folder) / (name + ".app");
    fs::create_directories(bundle / "Contents/MacOS");
    std::ofstream(bundle / "Contents/Info.plist", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "<key>CFBundleIdentifier</key><string>" << bundleId << "</string>\n"
        << "<key>CFBundleShortVersionString</key><string>" << version << "</string>\n"
        << "<key>CFBundleExecutable</key><string>" << name << "</string>\n"
        << "</dict>\n</plist>\n";
    // The copy's name must equal CFBundleExecutable. Without overwrite_existing, planting the same
    // app twice would throw.
    fs::copy_file("/bin/sleep", bundle / "Contents/MacOS" / name, fs::copy_options::overwrite_existing);
    return bundle.string();
}

std::string plantFile(const Fixture& fixture, const std::string& homeRelative, const std::string& bytes) {
    // homeRelative must not begin with a slash: joining "/Library/x" would drop the home.
    const fs::path path = fs::path(fixture.home()) / homeRelative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

} // namespace velmora::test
