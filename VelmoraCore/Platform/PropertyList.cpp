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

std::optional<std::string> textValue(const PlistDictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.text() == nullptr) return std::nullopt;
    return *it->second.text();
}

} // namespace velmora
