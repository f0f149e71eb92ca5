#include "Support/PathText.h"

#include "Support/TextPieces.h"
#include "Support/Unicode.h"

namespace velmora {

std::vector<std::string> pathComponents(std::string_view path) {
    const std::vector<std::string_view> pieces = nonEmptyPieces(path, "/");
    return {pieces.begin(), pieces.end()};
}

bool hasPathPrefix(std::string_view path, std::string_view prefix) {
    const auto pathParts = pathComponents(normalized(path));
    const auto prefixParts = pathComponents(normalized(prefix));
    if (pathParts.size() < prefixParts.size()) return false;
    for (std::size_t i = 0; i < prefixParts.size(); ++i)
        if (pathParts[i] != prefixParts[i]) return false;
    return true;
}

std::string pathExtension(std::string_view path) {
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

std::string lastPathComponent(std::string_view path) {
    const auto parts = pathComponents(path);
    if (parts.empty()) return path.empty() ? std::string{} : std::string{"/"};
    return parts.back();
}

std::string parentPath(std::string_view path) {
    auto parts = pathComponents(path);
    if (!parts.empty()) parts.pop_back();
    return joinComponents(parts);
}

std::string joinComponents(const std::vector<std::string>& components) {
    if (components.empty()) return "/";
    std::string out;
    for (const auto& part : components) {
        out += '/';
        out += part;
    }
    return out;
}

} // namespace velmora
