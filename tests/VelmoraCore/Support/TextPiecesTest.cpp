/*
 * Checks the helpers that trim text and cut it into pieces. Trimming comes in two kinds, one for a
 * given set of bytes and one for Unicode white space. Splitting also comes in two kinds, one
 * keeping empty pieces and one dropping them, and the shared table runs both on the same text. The
 * last two tests show that they read a longer separator differently.
 */
#include "Support/TextPieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using Pieces = std::vector<std::string_view>;

struct TrimCase {
    const char* text;
    // A set of single characters to drop, not a string to match as a whole.
    const char* characters;
    const char* expected;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const TrimCase& c) { return out << c.rule; }
};

class Trimmed : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trimmed, DropsOnlyTheGivenCharactersAtTheEnds) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(trimmed(c.text, c.characters), c.expected) << c.rule;
}

// In the first row the blank in "com.a b" survives because trimming stops at the first character
// outside the set. In the last row the newlines go, but the two bytes of the no-break space are
// not in the set and stay.
INSTANTIATE_TEST_SUITE_P(Rules, Trimmed, ::testing::Values(
    TrimCase{" \t\"com.a b\" ", " \t\"", "com.a b", "both ends, inner blank kept"},
    TrimCase{" \t ", " \t", "", "nothing but trimmed characters"},
    TrimCase{"", " ", "", "empty text"},
    TrimCase{"abc", "", "abc", "no characters to trim"},
    TrimCase{"\n\xC2\xA0x\n", "\n", "\xC2\xA0x", "bytes only: a non-breaking space stays"}));

struct WhiteSpaceCase {
    const char* text;
    const char* expected;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const WhiteSpaceCase& c) { return out << c.rule; }
};

class TrimmedWhiteSpace : public ::testing::TestWithParam<WhiteSpaceCase> {};

TEST_P(TrimmedWhiteSpace, DropsUnicodeWhiteSpaceAtTheEnds) {
    const WhiteSpaceCase& c = GetParam();
    EXPECT_EQ(trimmedWhiteSpace(c.text), c.expected) << c.rule;
}

// White space here goes beyond ASCII, yet the zero-width space stays because Unicode does not
// class it as white space.
INSTANTIATE_TEST_SUITE_P(Rules, TrimmedWhiteSpace, ::testing::Values(
    WhiteSpaceCase{" \t\r\n1.2\n", "1.2", "ASCII blanks and breaks"},
    WhiteSpaceCase{"\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8\xC2\x85", "x", "no-break, ideographic, line separator, NEL"},
    WhiteSpaceCase{"a \xE2\x80\x83 b", "a \xE2\x80\x83 b", "inner white space kept"},
    WhiteSpaceCase{"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "zero-width space is no white space"},
    WhiteSpaceCase{" \xE2\x80\x89 ", "", "nothing else left"}));

struct SplitCase {
    const char* text;
    const char* separator;
    // These are views into string literals, which live as long as the program, so the table can
    // keep them without copies.
    Pieces all;
    Pieces nonEmpty;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.rule; }
};

class Splitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitting, KeepsOrDropsEmptyPieces) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitAll(c.text, c.separator), c.all) << c.rule;
    EXPECT_EQ(nonEmptyPieces(c.text, c.separator), c.nonEmpty) << c.rule;
}

// Separators in this table are one character long, where both functions read them alike. Empty
// text gives one empty piece when empties are kept and no piece when they are dropped.
INSTANTIATE_TEST_SUITE_P(Rules, Splitting, ::testing::Values(
    SplitCase{"com..example.", ".", {"com", "", "example", ""}, {"com", "example"}, "doubled and trailing dots"},
    SplitCase{"", "\n", {""}, {}, "empty text"},
    SplitCase{"\n\na\n", "\n", {"", "", "a", ""}, {"a"}, "blank lines"},
    SplitCase{"one", ",", {"one"}, {"one"}, "no separator"}));

TEST(SplitAll, SeparatorIsAWholeString) {
    // The separator starts with the closing quote, so that quote goes while the opening one stays
    // in the first piece.
    EXPECT_EQ(splitAll("\"a\" => disabled", "\" => "), (Pieces{"\"a", "disabled"}));
    // Without the quote and the blanks the separator does not occur, so the whole text comes back
    // as one piece.
    EXPECT_EQ(splitAll("a=>b", "\" => "), (Pieces{"a=>b"}));
}

TEST(NonEmptyPieces, SeparatorsAreAnyOfTheCharacters) {
    // Blank, tab, blank between "MemTotal:" and "24" would leave empty pieces; they are dropped,
    // so three remain.
    EXPECT_EQ(nonEmptyPieces("  MemTotal: \t 24 kB\t", " \t"), (Pieces{"MemTotal:", "24", "kB"}));
}

} // namespace
} // namespace velmora
