/*
 * Folds plain ASCII by hand and leaves everything else to the Unicode helpers. A PathPrefix folds
 * its prefix once when built, so that holds() can compare an ASCII path in place, letter by
 * letter.
 */
#include "Scanners/NameText.h"

#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <algorithm>

namespace velmora {
namespace {

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The components of an ASCII path, case-folded and joined by single slashes.
std::string foldedComponents(std::string_view path) {
    std::string out;
    for (const std::string& part : pathComponents(path)) {
        if (!out.empty()) out += '/';
        for (char c : part) out += foldAscii(c);
    }
    return out;
}

} // namespace

std::string lowerCaseExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // No extension for ".profile", whose only dot comes first, nor for "notes."; "Backup.tar.GZ"
    // gives "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    const std::string_view extension = name.substr(dot + 1);
    // Only the extension decides the way taken: an accented stem still gets the cheap fold.
    if (!isAscii(extension)) return lowercased(extension);
    std::string out(extension);
    for (char& c : out) c = foldAscii(c);
    return out;
}

// Members are initialised in declaration order: m_prefix must stay first, since the other two read
// it and not the moved-from parameter.
PathPrefix::PathPrefix(std::string prefix)
    : m_prefix(std::move(prefix)), m_foldedPrefix(foldedComponents(m_prefix)), m_asciiPrefix(isAscii(m_prefix)) {}

bool PathPrefix::holds(std::string_view path) const {
    if (!m_asciiPrefix || !isAscii(path)) return hasPathPrefix(path, m_prefix);
    // Walk the path's components against the folded prefix, stopping at its end.
    std::size_t matched = 0;
    std::size_t at = 0;
    while (matched < m_foldedPrefix.size() || m_foldedPrefix.empty()) {
        while (at < path.size() && path[at] == '/') ++at;
        if (m_foldedPrefix.empty()) return true;
        if (at == path.size()) return false;
        if (matched > 0) {
            if (m_foldedPrefix[matched] != '/') return false;
            ++matched;
        }
        while (at < path.size() && path[at] != '/') {
            // With the prefix "library/caches", "Library/CachesOld" fails here: the prefix is used
            // up while the component still has letters.
            if (matched == m_foldedPrefix.size() || m_foldedPrefix[matched] != foldAscii(path[at])) return false;
            ++matched, ++at;
        }
        // The path's component ended inside a longer one of the prefix, as "Library/Cache" does
        // against "library/caches".
        if (matched < m_foldedPrefix.size() && m_foldedPrefix[matched] != '/') return false;
    }
    return true;
}

} // namespace velmora
