/*
 * Takes path texts apart by their slashes and puts them together again. The splitting rests on
 * nonEmptyPieces, so repeated and trailing slashes vanish; only the last component is found by
 * searching from the end. The prefix test folds both paths first and then compares whole
 * components.
 */
#include "Support/PathText.h"

#include "Support/TextPieces.h"
#include "Support/Unicode.h"

namespace velmora {

std::vector<std::string> pathComponents(std::string_view path) {
    const std::vector<std::string_view> pieces = nonEmptyPieces(path, "/");
    // Copies the views into strings of their own, because hasPathPrefix passes a temporary text
    // that is gone after the statement.
    return {pieces.begin(), pieces.end()};
}

bool hasPathPrefix(std::string_view path, std::string_view prefix) {
    const auto pathParts = pathComponents(normalized(path));
    const auto prefixParts = pathComponents(normalized(prefix));
    // Keeps the loop below from indexing past the shorter path.
    if (pathParts.size() < prefixParts.size()) return false;
    for (std::size_t i = 0; i < prefixParts.size(); ++i)
        if (pathParts[i] != prefixParts[i]) return false;
    return true;
}

std::string pathExtension(std::string_view path) {
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    // No dot, a leading dot or a final dot means no extension; "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

std::string lastPathComponent(std::string_view path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return path.empty() ? std::string{} : std::string{"/"};
    // Searching back from the last non-slash character skips trailing slashes: in "/a/b//" end is
    // 3 and slash is 2, which leaves "b".
    const std::size_t slash = path.rfind('/', end);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(start, end + 1 - start));
}

std::string parentPath(std::string_view path) {
    // Every component but the last, each after one "/"; the pieces are
    // written as they are found, without a list of them.
    std::string parent;
    std::string_view previous;
    bool seen = false;
    for (const std::string_view piece : nonEmptyPieces(path, "/")) {
        // A piece is written only once the next one turns up, so the last never is: "/a/b/c" gives
        // "/a/b".
        if (seen) {
            parent += '/';
            parent += previous;
        }
        previous = piece;
        seen = true;
    }
    return parent.empty() ? std::string{"/"} : parent;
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
