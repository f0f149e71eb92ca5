/*
 * Tests names by splitting them at dots and checking their characters. The two bundle identifier
 * tests work on user-perceived characters and accept letters beyond ASCII, while the label tests
 * go scalar by scalar and accept ASCII only, so a name may pass one pair and fail the other.
 */
#include "Support/BundleIdentifiers.h"

#include "Support/TextPieces.h"
#include "Support/Unicode.h"

#include <string>
#include <vector>

namespace velmora {
namespace {

// "com..example" has the parts com and example: doubled dots add no empty part.
std::vector<std::string_view> dotParts(std::string_view text) { return nonEmptyPieces(text, "."); }

// A user-perceived character counts by its first scalar, so a letter with a
// combining accent is still a letter.
char32_t firstScalar(std::string_view character) {
    const std::u32string all = scalars(character);
    // The zero scalar stands for an empty character; being neither letter nor number, it makes the
    // callers refuse the name.
    return all.empty() ? U'\0' : all.front();
}

} // namespace

bool looksLikeBundleId(std::string_view text) {
    const auto parts = dotParts(text);
    // Empty parts are not counted, so "com..example" has two and fails.
    if (parts.size() < 3) return false;
    const auto characters = graphemes(parts.front());
    if (characters.size() > 6) return false;
    for (const std::string& character : characters)
        if (!isLetter(firstScalar(character))) return false;
    return true;
}

bool isSpecificBundleId(std::string_view text) {
    if (dotParts(text).size() < 3) return false;
    if (text.starts_with("com.apple.")) return false;
    for (const std::string& character : graphemes(text)) {
        const char32_t scalar = firstScalar(character);
        // Punctuation is compared as a whole character, so a "-" with a combining mark is refused
        // although an accented letter passes.
        const bool allowed = isLetter(scalar) || isNumber(scalar) || character == "-" || character == "." ||
                             character == "_";
        if (!allowed) return false;
    }
    return true;
}

bool hasInvalidLabelCharacter(std::string_view text) {
    for (const char32_t scalar : scalars(text)) {
        const bool valid = (scalar >= U'0' && scalar <= U'9') || (scalar >= U'A' && scalar <= U'Z') ||
                           (scalar >= U'a' && scalar <= U'z') || scalar == U'.' || scalar == U'_' || scalar == U'-';
        if (!valid) return true;
    }
    // Empty text also ends here, which is why validLabel() tests for it separately.
    return false;
}

bool validLabel(std::string_view label) {
    // A leading "-" could be taken for an option by the program that receives the label.
    return !label.empty() && graphemes(label).size() < 200 && !label.starts_with('-') &&
           !hasInvalidLabelCharacter(label);
}

} // namespace velmora
