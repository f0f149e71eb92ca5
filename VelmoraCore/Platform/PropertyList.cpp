#include "Platform/PropertyList.h"

#include "Platform/PlistBinaryReader.h"
#include "Platform/PlistXmlReader.h"

#include <fcntl.h>

namespace velmora {

std::optional<PlistValue> parsePropertyList(std::string_view bytes, std::optional<std::size_t> valueLimit) {
    if (bytes.starts_with(kBinaryPlistMagic)) return parseBinaryPropertyList(bytes, valueLimit);
    return parseXmlPropertyList(bytes, valueLimit);
}

std::optional<PlistValue> readPropertyList(int directoryFd, const std::string& name, PlistRead how) {
    const auto bytes = readRegularFile(directoryFd, name, how.limit, how.finalLink);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes, how.valueLimit);
}

std::optional<PlistValue> readPropertyList(const std::string& path, PlistRead how) {
    return readPropertyList(AT_FDCWD, path, how);
}

std::optional<std::string> textValue(const PlistDictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.text() == nullptr) return std::nullopt;
    return *it->second.text();
}

} // namespace velmora
