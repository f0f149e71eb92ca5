/*
 * Builds the fake system root and the items that the guard's tests place in it. SetUp() makes the
 * folders, plist() and app() write items and return their full paths, and identityOf() and
 * markAt() read back what a test expects the guard to report.
 */
#include "VelmoraCore/System/SystemSandbox.h"

#include "Platform/FileInfo.h"

namespace velmora::test {

// The base class goes first, because the folders are created below its m_root.
void SystemSandbox::SetUp() {
    ThrowawayTree::SetUp();
    buildSystemRoot(m_root);
}

void buildSystemRoot(const fs::path& root) {
    for (const char* folder : {"Library/LaunchDaemons", "Library/LaunchAgents", "Library/PrivilegedHelperTools",
                               "Library/Caches", "Library/Logs", "Library/Application Support", "Applications",
                               "System/Library/LaunchDaemons"})
        fs::create_directories(root / folder);
}

std::string SystemSandbox::plist(const std::string& folder, const std::string& name, std::string_view label) {
    return write(fs::path(folder) / name, plistText("Label", label));
}

// Without an identifier the Contents folder still exists but holds no Info.plist.
std::string SystemSandbox::app(const std::string& relative, const std::optional<std::string>& identifier) {
    fs::create_directories(m_root / relative / "Contents");
    if (identifier) write(fs::path(relative) / "Contents/Info.plist", plistText("CFBundleIdentifier", *identifier));
    return path(relative);
}

// A file that cannot be read gives a default identity, so the comparison fails instead of the
// helper crashing.
FileIdentity SystemSandbox::identityOf(const std::string& path) {
    const auto info = fileInfo(path);
    return info ? info->identity : FileIdentity{};
}

EntryMark SystemSandbox::markAt(const std::string& path) {
    const auto info = fileInfo(path);
    return info ? markOf(*info) : EntryMark{};
}

// Key and value go in unescaped, so a text with & or < would yield a damaged list.
std::string plistText(std::string_view key, std::string_view value) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\"><dict><key>") +
           std::string(key) + "</key><string>" + std::string(value) + "</string></dict></plist>\n";
}

} // namespace velmora::test
