/*
 * Checks how version texts are parsed into numbers and ordered, with one table of candidate and
 * installed pairs run through a single parameterized test, and a separate test for the parsed
 * pieces themselves. A new rule for the ordering needs only a new row.
 */
#include "Updates/Version.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct NewerCase {
    const char* candidate;
    const char* installed;
    // Empty means the two texts cannot be ordered, which the comparison keeps distinct from false,
    // the answer for an equal or lower candidate.
    std::optional<bool> newer;
    const char* rule;
};

// Names each case after its rule in test listings.
void PrintTo(const NewerCase& c, std::ostream* out) { *out << c.rule; }

class VersionIsNewer : public ::testing::TestWithParam<NewerCase> {};

TEST_P(VersionIsNewer, ComparesNumbersPositionByPosition) {
    const NewerCase& c = GetParam();
    EXPECT_EQ(Version::isNewer(c.candidate, c.installed), c.newer) << c.rule;
}

// In the first row 1 equals 1, then 10 beats 9, though as text "1.10" sorts before "1.9". The
// no-break space literal is split in two because a hex escape would otherwise swallow the 3 after
// it.
INSTANTIATE_TEST_SUITE_P(Rules, VersionIsNewer, ::testing::Values(
    NewerCase{"1.10", "1.9", true, "numbers, not text"},
    NewerCase{"1.9", "1.10", false, "lower"},
    NewerCase{"2.0", "2", false, "a missing position is 0"},
    NewerCase{"1.2.0.0", "1.2", false, "trailing zeros change nothing"},
    NewerCase{"2.0.1", "2", true, "a further position counts"},
    NewerCase{"1.02", "1.2", false, "leading zeros allowed"},
    NewerCase{"+3", "2", true, "a plus sign is allowed"},
    NewerCase{"-0", "0", false, "minus zero is zero"},
    NewerCase{" 3.1\t", "3.0", true, "blank and tab trimmed"},
    NewerCase{"\xC2\xA0" "3.1", "3.0", true, "no-break space trimmed"},
    NewerCase{"9223372036854775807", "1", true, "the largest number"},
    NewerCase{"1.2b", "1.2b", false, "unparsable but the same text"},
    NewerCase{"Cafe\xCC\x81", "Caf\xC3\xA9", false, "unparsable, canonically the same text"},
    NewerCase{"1.2b", "1.2", std::nullopt, "letter suffix"},
    NewerCase{"1.2", "1.2b", std::nullopt, "letter suffix installed"},
    NewerCase{"3.1\n", "3.0", std::nullopt, "a line feed is not trimmed"},
    NewerCase{"9223372036854775808", "1", std::nullopt, "beyond 64 bits"},
    NewerCase{"-1", "0", std::nullopt, "negative"},
    NewerCase{"1..2", "1.2", std::nullopt, "empty piece"},
    NewerCase{".1", "0.1", std::nullopt, "leading dot"},
    NewerCase{"1.", "1", std::nullopt, "trailing dot"},
    NewerCase{"", "1", std::nullopt, "empty text"},
    NewerCase{"v2", "1", std::nullopt, "leading v"},
    NewerCase{"1.2-beta", "1.1", std::nullopt, "hyphen suffix"},
    NewerCase{"+", "1", std::nullopt, "sign without digits"},
    NewerCase{"\xD9\xA3", "1", std::nullopt, "digits other than ASCII"}));

TEST(VersionParse, KeepsEveryPiece) {
    // The zero at the end stays in the result, although isNewer gives it no weight.
    EXPECT_EQ(Version::parse("1.02.0"), (std::vector<std::int64_t>{1, 2, 0}));
    // Blanks are trimmed only around the whole text, so one inside a piece makes all of it
    // unparsable.
    EXPECT_EQ(Version::parse("1. 2"), std::nullopt);
}

} // namespace
} // namespace velmora
