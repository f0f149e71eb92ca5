/*
 * Compares lowerCaseExtension and PathPrefix::holds with the general functions
 * lowercased(pathExtension()) and hasPathPrefix(). No row states an expected answer: both sides
 * are computed and must agree, so a change to a general function also changes what its quick form
 * has to return. The rows aim at inputs where plain byte comparison would go astray.
 */
#include "Scanners/NameText.h"

#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The quick forms must answer exactly as the Unicode rules they stand for.
struct LowerExtensionCase {
    const char* name;
    // Becomes part of the test's name, where GoogleTest needs unique, non-empty text of ASCII
    // letters and digits, hence no spaces.
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const LowerExtensionCase& c) { return out << c.rule; }
};

class LowerCaseExtension : public ::testing::TestWithParam<LowerExtensionCase> {};

TEST_P(LowerCaseExtension, AnswersAsTheUnicodeRules) {
    const char* name = GetParam().name;
    EXPECT_EQ(lowerCaseExtension(name), lowercased(pathExtension(name)));
}

// The bytes E2 84 AA are the Kelvin sign, whose lower case is the plain letter k, so a name with
// bytes above 0x7F can still fold to pure ASCII.
INSTANTIATE_TEST_SUITE_P(Rules, LowerCaseExtension, ::testing::Values(
    LowerExtensionCase{"Photos.PhotosLibrary", "asciiFolded"},
    LowerExtensionCase{".bundle", "leadingDotIsNoExtension"},
    LowerExtensionCase{"name.", "trailingDotIsNoExtension"},
    LowerExtensionCase{"plain", "noDot"},
    LowerExtensionCase{"a.b.APP", "lastDotCounts"},
    LowerExtensionCase{"Backup.bac\xE2\x84\xAAupbundle", "kelvinSignFoldsToAscii"},
    LowerExtensionCase{"Caf.\xC3\x89T\xC3\x89", "nonAsciiFolded"},
    LowerExtensionCase{"bad.\xFF\xFE", "invalidUtf8"}),
    [](const auto& info) { return std::string(info.param.rule); });

struct PrefixCase {
    const char* path;
    const char* prefix;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const PrefixCase& c) { return out << c.rule; }
};

class QuickPathPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(QuickPathPrefix, AnswersAsHasPathPrefix) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(PathPrefix(c.prefix).holds(c.path), hasPathPrefix(c.path, c.prefix));
}

// Equal components may differ in byte length: é takes two bytes as one code point but three as e
// with a combining accent, and the Kelvin sign takes three where k takes one. A shortcut that
// compares lengths first would answer wrongly on these rows.
INSTANTIATE_TEST_SUITE_P(Rules, QuickPathPrefix, ::testing::Values(
    PrefixCase{"/Users/Ann/Library/Caches", "/users/ann/library", "caseFolds"},
    PrefixCase{"/Users/Ann/Library", "/Users/Ann/Library", "equalPath"},
    PrefixCase{"/Users/Ann/LibraryX", "/Users/Ann/Library", "noPartialComponent"},
    PrefixCase{"/Users/Ann", "/Users/Ann/Library", "prefixLongerThanPath"},
    PrefixCase{"/Users/An/Library", "/Users/Ann/Library", "shorterComponent"},
    PrefixCase{"//Users///Ann/Library/", "/Users/Ann/Library", "extraSlashesIgnored"},
    PrefixCase{"/anything/at/all", "/", "rootHoldsEverything"},
    PrefixCase{"relative/Library", "/relative", "relativePath"},
    PrefixCase{"/Users/Ann/Library/Mobile Documents/x", "/Users/Ann/Library/Mobile Documents", "spaceInComponent"},
    PrefixCase{"/Users/Ren\xC3\xA9/Library", "/Users/Rene\xCC\x81/Library", "nfdPrefixMeetsNfcPath"},
    PrefixCase{"/Users/bac\xE2\x84\xAA/Library", "/users/back/library", "kelvinSignInPath"},
    PrefixCase{"/Users/back/Library", "/Users/bac\xE2\x84\xAA/Library", "kelvinSignInPrefix"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
