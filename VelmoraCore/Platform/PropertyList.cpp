/*
 * Chooses between the binary and the XML reader by a list's first bytes, which come from memory or
 * from a file. Both file overloads end in parsePropertyList(), the path one by way of the
 * directory one. salvageTextValue() takes its own route: it accepts just the start of a file and
 * falls back to more lenient readings for one text.
 */
#include "Platform/PropertyList.h"

#include "Platform/PlistBinaryReader.h"
#include "Platform/PlistXmlReader.h"

#include <fcntl.h>

namespace velmora {

std::optional<PlistValue> parsePropertyList(std::string_view bytes, std::string_view onlyKey) {
    if (bytes.starts_with(kBinaryPlistMagic)) return parseBinaryPropertyList(bytes, onlyKey);
    return parseXmlPropertyList(bytes, onlyKey);
}

std::optional<PlistValue> readPropertyList(int directoryFd, const std::string& name, PlistRead how,
                                           std::string_view onlyKey) {
    const auto bytes = readRegularFile(directoryFd, name, how.limit, how.finalLink);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes, onlyKey);
}

std::optional<PlistValue> readPropertyList(const std::string& path, PlistRead how, std::string_view onlyKey) {
    return readPropertyList(AT_FDCWD, path, how, onlyKey);
}

std::optional<std::string> salvageTextValue(const std::string& path, std::string_view key) {
    const auto start = readRegularFileStart(AT_FDCWD, path, kPlistReadLimit, FinalLink::follow);
    if (!start) return std::nullopt;
    const std::string_view bytes = start->bytes;
    const auto textIn = [&](const std::optional<PlistValue>& value) -> std::optional<std::string> {
        if (!value || value->dictionary() == nullptr) return std::nullopt;
        return textValue(*value->dictionary(), key);
    };
    // A list that parses settles the answer, even when the key is absent or holds no text; the
    // lenient readings below are reached only when parsing failed or the file was cut at the
    // limit.
    if (start->whole)
        if (const auto sound = parsePropertyList(bytes, key)) return textIn(sound);
    if (!bytes.starts_with(kBinaryPlistMagic)) return xmlLeadingTopLevelText(bytes, key);
    // A binary list is found only through its trailer, at its very end.
    if (!start->whole) return std::nullopt;
    return textIn(parseBinaryPropertyList(bytes, key, BesideTheKey::ignored));
}

std::optional<std::string> textValue(const PlistDictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.text() == nullptr) return std::nullopt;
    return *it->second.text();
}

} // namespace velmora
