/*
 * Runs three identifier checks over one table of texts and compares each answer with the flag
 * stored beside the text. Every row goes through all three checks, so the table also shows where
 * they disagree. The rule text names the case in failure output. A new case needs just one row
 * with all three answers filled in.
 */
#include "Support/BundleIdentifiers.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct IdCase {
    const char* text;
    bool looksLikeBundleId;
    bool isSpecific;
    bool hasInvalidLabelCharacter;
    const char* rule;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter; without it a
// failing row would show as raw bytes.
void PrintTo(const IdCase& c, std::ostream* out) { *out << c.rule; }

class IdentifierTests : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdentifierTests, AnswerAsTheTableSays) {
    const IdCase& c = GetParam();
    EXPECT_EQ(looksLikeBundleId(c.text), c.looksLikeBundleId) << "looksLikeBundleId: " << c.rule;
    EXPECT_EQ(isSpecificBundleId(c.text), c.isSpecific) << "isSpecificBundleId: " << c.rule;
    EXPECT_EQ(hasInvalidLabelCharacter(c.text), c.hasInvalidLabelCharacter) << "hasInvalidLabelCharacter: " << c.rule;
}

// The checks are independent: "example7.domain.app" fails the shape check but is specific, while
// "com.example.my app" passes the shape check and is not specific. Six letters in the first part
// still pass; the eight characters of "example7" do not.
INSTANTIATE_TEST_SUITE_P(Rules, IdentifierTests, ::testing::Values(
    IdCase{"com.example.app", true, true, false, "plain reverse-DNS"},
    IdCase{"com..example.app", true, true, false, "a doubled dot adds no part"},
    IdCase{"org.example", false, false, false, "two parts"},
    IdCase{"example7.domain.app", false, true, false, "first part of eight characters"},
    IdCase{"c0m.example.app", false, true, false, "digit in the first part"},
    IdCase{"", false, false, false, "empty text"},
    IdCase{"abcdef.x.y", true, true, false, "first part of exactly six letters"},
    IdCase{"\xC5\xBElu\xC5\xA5.example.app", true, true, true, "Czech letters are letters, not label characters"},
    IdCase{"cafe\xCC\x81.x.y", true, true, true, "a combining accent stays one letter"},
    IdCase{"com.apple.Safari", true, false, false, "Apple's identifiers are never specific"},
    IdCase{"com.applesoft.app", true, true, false, "only the whole com.apple. prefix counts"},
    IdCase{"com.example.app-2_x", true, true, false, "hyphen and underscore allowed"},
    IdCase{"com.example.my app", true, false, true, "a space"},
    IdCase{"com.example/app.x", true, false, true, "a slash"},
    IdCase{"com.example.app+", true, false, true, "a plus sign"},
    IdCase{"com.example.app\xD9\xA3", true, true, true, "an Arabic-Indic digit is a number"},
    IdCase{"com.example.agent", true, true, false, "a clean launchd label"},
    IdCase{"-leading.dash", false, false, false, "a dash is a label character"}));

} // namespace
} // namespace velmora
