/*
 * Checks, folds and cuts up UTF-8 text with ICU. Normalising and grapheme cutting go through ICU's
 * UTF-16 strings and back, while validation and the scalar conversions walk the code points
 * directly. The two lower-casing functions first try a pure ASCII path that needs no conversion.
 * The category tests at the end take single scalars, such as those scalars() gives.
 */
#include "Support/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace velmora {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    // ICU counts in int32_t, so a text must stay below 2 GiB; ill-formed sequences arrive as
    // U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The instance belongs to ICU and is shared, so it is handed out by reference and must not be
// deleted.
const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // ICU's NFC data is built into the library; failing here means a broken installation.
    if (U_FAILURE(status) || normalizer == nullptr) std::abort();
    return *normalizer;
}

icu::UnicodeString nfcOf(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfcNormalizer().normalize(fromUtf8(text), status);
    // If normalising fails, the text goes on unnormalised instead of being lost.
    return U_FAILURE(status) ? fromUtf8(text) : result;
}

// ASCII is its own NFC form and lower-cases letter by letter, with no
// conversion: most paths are ASCII, and the engine normalises every path it
// checks. Nothing for any other text.
std::optional<std::string> asciiLowercased(std::string_view text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test without the
    // cast. An empty text counts as ASCII and gives an empty string, not nothing.
    if (!std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return std::nullopt;
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves i past the sequence it reads and sets c negative when that is ill-formed.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string nfc(std::string_view text) { return toUtf8(nfcOf(text)); }

std::string lowercased(std::string_view text) {
    if (auto lower = asciiLowercased(text)) return std::move(*lower);
    return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}

std::string normalized(std::string_view text) {
    if (auto lower = asciiLowercased(text)) return std::move(*lower);
    // Composing comes first: "E" followed by U+0301 becomes U+00C9 and then U+00E9, the same as
    // for a text that was composed from the start.
    return toUtf8(nfcOf(text).toLower(icu::Locale::getRoot()));
}

// Equal bytes settle it without ICU; only differing texts are normalised for the comparison.
bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfcOf(a) == nfcOf(b); }

std::u32string scalars(std::string_view text) {
    std::u32string out;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (i < length) {
        UChar32 c;
        // Unlike the macro in isValidUtf8, this one answers U+FFFD for an ill-formed sequence, so
        // c is never negative here.
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

std::string utf8(std::u32string_view scalars) {
    std::string out;
    for (const char32_t scalar : scalars) {
        // Must be settled before the append: U8_APPEND_UNSAFE checks nothing and would encode a
        // surrogate as it stands.
        const bool valid = scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
        uint8_t bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, valid ? static_cast<UChar32>(scalar) : 0xFFFD);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
    return out;
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    const icu::UnicodeString unicode = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // An ICU failure gives an empty list, the same answer as for an empty text.
    if (U_FAILURE(status) || !it) return out;
    // The iterator refers to this string without owning it, so the string must stay alive and
    // unchanged through the loop.
    it->setText(unicode);
    int32_t start = it->first();
    // Boundaries are UTF-16 offsets, so pieces are cut from the converted string, not from the
    // UTF-8 input. For "e", U+0301, "x" they are 0, 2 and 3, which gives two pieces.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(toUtf8(icu::UnicodeString(unicode, start, end - start)));
    return out;
}

// The macro turns the scalar's general category into a single bit, and the mask holds the bits of
// all letter categories.
bool isLetter(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_L_MASK) != 0; }

// Covers more than decimal digits: letter-like numbers such as U+2167 and others such as U+00BD
// count too.
bool isNumber(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_N_MASK) != 0; }

bool isOtherOrSeparator(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_C_MASK | U_GC_Z_MASK)) != 0;
}

} // namespace velmora
