// NameText.h: the scanners' per-entry text tests, cheap for ASCII names.
//
// A walk asks these of every folder it meets, so plain ASCII text, nearly
// every name on a disk, is folded byte by byte; any other text goes through
// the Unicode rules of Support/ (NFC, root-locale lower-casing), and both
// ways answer exactly as those rules do.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// lowercased(pathExtension(name)) for a single file name.
[[nodiscard]] std::string lowerCaseExtension(std::string_view name);

// hasPathPrefix(path, prefix): whole components compared after NFC and lower-casing.
class PathPrefix {
public:
    explicit PathPrefix(std::string prefix);
    [[nodiscard]] bool holds(std::string_view path) const;

private:
    std::string m_prefix;
    std::string m_foldedPrefix;  // ASCII-folded components joined by '/', when the prefix is ASCII
    bool m_asciiPrefix;
};

} // namespace velmora
