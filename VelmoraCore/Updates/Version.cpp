/*
 * Compares dotted version texts number by number. parse() decodes the text to code points, trims
 * its ends and reads each piece between dots through number(), where one bad piece rejects the
 * whole text. isNewer() parses both sides and lets the first differing position decide. An empty
 * result means the two cannot be compared, which callers must keep apart from false.
 */
#include "Updates/Version.h"

#include "Support/Unicode.h"
#include "Support/WholeNumber.h"

#include <string>

namespace velmora {
namespace {

// Blanks (Unicode space separators) and tabs; line breaks are not among them.
bool isBlankOrTab(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::u32string trimmedBlanks(std::u32string text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlankOrTab(text[begin])) ++begin;
    while (end > begin && isBlankOrTab(text[end - 1])) --end;
    // A text of blanks alone comes out empty, and parse() then refuses it as an empty piece.
    return text.substr(begin, end - begin);
}

// An optional sign and ASCII digits, as a signed 64-bit number.
std::optional<std::int64_t> number(std::u32string_view piece) {
    std::string ascii;
    for (char32_t c : piece) {
        // Without this check the cast below would cut U+0131 down to 0x31, the digit 1.
        if (c > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view digits = ascii;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // Parsed with its sign so that the signed range holds exactly: -0 reads as 0.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    return parseWhole<std::int64_t>(signedDigits);
}

} // namespace

std::optional<std::vector<std::int64_t>> Version::parse(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    const std::u32string trimmed = trimmedBlanks(scalars(text));
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = trimmed.find(U'.', start);
        const std::u32string_view piece =
            std::u32string_view(trimmed).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
        const std::optional<std::int64_t> value = number(piece);
        // number() accepts a minus sign, so -1 is refused only here, while -0 passes as 0.
        if (!value || *value < 0) return std::nullopt;
        numbers.push_back(*value);
        if (dot == std::u32string::npos) return numbers;
        // After a trailing dot start equals the length, where substr still works and gives an
        // empty piece, so "1." is refused.
        start = dot + 1;
    }
}

std::optional<bool> Version::isNewer(std::string_view candidate, std::string_view installed) {
    const auto offered = parse(candidate);
    const auto reference = parse(installed);
    if (!offered || !reference) {
        if (canonicallyEqual(candidate, installed)) return false;
        return std::nullopt;
    }
    const std::size_t length = std::max(offered->size(), reference->size());
    for (std::size_t i = 0; i < length; ++i) {
        // For 1.10 against 1.9 the first position ties and the second gives 10 > 9, so true; text
        // order would say the opposite.
        const std::int64_t a = i < offered->size() ? (*offered)[i] : 0;
        const std::int64_t b = i < reference->size() ? (*reference)[i] : 0;
        if (a != b) return a > b;
    }
    return false;
}

} // namespace velmora
