/*
 * Trims and splits texts by moving the bounds of views, without copying characters. White space is
 * matched as whole UTF-8 sequences from a table, while the characters to trim and the separators
 * of nonEmptyPieces are sets of single bytes. splitAll instead looks for its separator as one
 * whole string.
 */
#include "Support/TextPieces.h"

namespace velmora {
namespace {

// The Unicode White_Space characters in UTF-8.
constexpr std::string_view kWhiteSpace[] = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
    "\xE2\x81\x9F", "\xE3\x80\x80"};

// Drops one white-space character from the chosen end; false when there is none.
bool droppedWhiteSpace(std::string_view& text, bool atEnd) {
    for (const std::string_view space : kWhiteSpace) {
        // An empty text matches no entry, which is what ends the loops in trimmedWhiteSpace.
        if (atEnd ? !text.ends_with(space) : !text.starts_with(space)) continue;
        if (atEnd) text.remove_suffix(space.size());
        else text.remove_prefix(space.size());
        return true;
    }
    return false;
}

} // namespace

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    // Nothing but trimmed characters, or an empty text; past this point the search from the end
    // must find something.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view trimmedWhiteSpace(std::string_view text) {
    // The call in the condition does the work, one character a round, hence the empty body.
    while (droppedWhiteSpace(text, false)) {
    }
    while (droppedWhiteSpace(text, true)) {
    }
    return text;
}

std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    // The separator must not be empty: it would be found at 0 every time and the loop would never
    // end.
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    // What follows the last separator is a piece even when empty: "a," gives "a" and "", and an
    // empty text gives one empty piece.
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, std::string_view separators) {
    // One pass over the text; the library's find_first_of searches the
    // separators anew for every character, and every path is split here.
    const auto isSeparator = [separators](char c) {
        return separators.size() == 1 ? c == separators.front() : separators.find(c) != std::string_view::npos;
    };
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the text closes the last piece as a
    // separator would; the size test comes first to keep the index in range.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !isSeparator(text[at])) continue;
        // Neighbouring separators leave at equal to start and add nothing: "/a//b" gives a at 2,
        // nothing at 3 and b at 5.
        if (at > start) pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

} // namespace velmora
