/*
 * Reads a bundle's Info.plist either strictly, where any damage gives nothing, or by salvaging one
 * text from whatever can be read, with bundleIdentifier() choosing between the two by its use.
 */
#include "Apps/InfoPlist.h"

namespace velmora {
namespace {

std::string infoPlistPath(const std::string& bundlePath) { return bundlePath + "/Contents/Info.plist"; }

} // namespace

std::optional<PlistDictionary> infoPlist(const std::string& bundlePath) {
    auto value = readPropertyList(infoPlistPath(bundlePath));
    if (!value || value->dictionary() == nullptr) return std::nullopt;
    // The check above proved the kind, so std::get cannot throw here.
    return std::get<PlistDictionary>(std::move(value->value));
}

std::optional<std::string> infoPlistText(const std::string& bundlePath, const std::string& key) {
    return salvageTextValue(infoPlistPath(bundlePath), key);
}

std::optional<std::string> bundleIdentifier(const std::string& bundlePath, IdentifierUse use) {
    constexpr std::string_view kKey = "CFBundleIdentifier";
    // Salvaging errs towards finding an identifier, which here only protects more files.
    if (use == IdentifierUse::leaveAlone) return salvageTextValue(infoPlistPath(bundlePath), kKey);
    const auto whole = readPropertyList(infoPlistPath(bundlePath), {}, kKey);
    if (!whole || whole->dictionary() == nullptr) return std::nullopt;
    return textValue(*whole->dictionary(), kKey);
}

} // namespace velmora
