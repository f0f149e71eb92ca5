/*
 * Checks the Czech wording for system errors, first as short phrases for errno values, then as
 * whole sentences for exceptions. The table feeds each errno in three forms and expects one phrase
 * from all of them. The later tests cover the translate hook, codes of other categories and the
 * joining of a step with its reason. A translator stays set after the call that installs it, so
 * the test that sets one must clear it again.
 */
#include "Support/ErrorPhrase.h"

#include "Support/Error.h"
#include "Support/Localization.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>

namespace velmora {
namespace {

struct PhraseCase {
    const char* rule;
    int errorNumber;
    const char* phrase;
};

class ErrorPhrases : public ::testing::TestWithParam<PhraseCase> {};

// Each row makes three comparisons: EACCES as a plain number, as a generic code and as a system
// code must all read "přístup odepřen". The two categories are distinct objects, so recognising
// just one of them would fail here.
TEST_P(ErrorPhrases, AreCzechWordsOfOurOwn) {
    const PhraseCase& c = GetParam();
    EXPECT_EQ(errorPhrase(c.errorNumber), c.phrase);
    EXPECT_EQ(errorPhrase(std::error_code(c.errorNumber, std::generic_category())), c.phrase);
    EXPECT_EQ(errorPhrase(std::error_code(c.errorNumber, std::system_category())), c.phrase);
}

// The lambda at the end turns each rule into part of a test name, so rules must be unique and free
// of spaces and punctuation. The last two rows have no Czech phrase and expect the C library's own
// text.
INSTANTIATE_TEST_SUITE_P(
    Errno, ErrorPhrases,
    ::testing::Values(PhraseCase{"notAllowed", EPERM, "není dovoleno"},
                      PhraseCase{"accessDenied", EACCES, "přístup odepřen"},
                      PhraseCase{"noSpaceLeft", ENOSPC, "na disku není místo"},
                      PhraseCase{"quotaUsedUp", EDQUOT, "vyčerpaná kvóta na disku"},
                      PhraseCase{"readOnly", EROFS, "disk je jen pro čtení"},
                      PhraseCase{"inUse", EBUSY, "právě se používá"},
                      PhraseCase{"programInUse", ETXTBSY, "právě se používá"},
                      PhraseCase{"goneMeanwhile", ENOENT, "položka už neexistuje"},
                      PhraseCase{"folderGoneMeanwhile", ENOTDIR, "položka už neexistuje"},
                      PhraseCase{"otherDisk", EXDEV, "cíl je na jiném disku"},
                      PhraseCase{"folderNotEmpty", ENOTEMPTY, "složka není prázdná"},
                      PhraseCase{"nameTaken", EEXIST, "položka s tím názvem už existuje"},
                      PhraseCase{"isAFolder", EISDIR, "je to složka"},
                      PhraseCase{"diskFault", EIO, "chyba čtení nebo zápisu na disku"},
                      PhraseCase{"nameTooLong", ENAMETOOLONG, "název nebo cesta je moc dlouhá"},
                      PhraseCase{"linkOnTheWay", ELOOP, "v cestě je symbolický odkaz"},
                      PhraseCase{"tooManyLinks", EMLINK, "příliš mnoho odkazů"},
                      PhraseCase{"fileTooLarge", EFBIG, "soubor je moc velký"},
                      PhraseCase{"tooManyOpenFiles", EMFILE, "příliš mnoho otevřených souborů"},
                      PhraseCase{"tooManyOpenInTheSystem", ENFILE, "příliš mnoho otevřených souborů"},
                      PhraseCase{"outOfMemory", ENOMEM, "nedostatek paměti"},
                      PhraseCase{"notSupported", EOPNOTSUPP, "disk tuto operaci nepodporuje"},
                      PhraseCase{"noAnswerInTime", ETIMEDOUT, "vypršel čas na odpověď"},
                      PhraseCase{"connectionRefused", ECONNREFUSED, "spojení bylo odmítnuto"},
                      PhraseCase{"connectionReset", ECONNRESET, "spojení se přerušilo"},
                      PhraseCase{"brokenPipe", EPIPE, "spojení se přerušilo"},
                      PhraseCase{"rareRestKeepsTheSystemsText", EDOM, "Numerical argument out of domain"},
                      PhraseCase{"unknownNumber", 4711, "Unknown error 4711"}),
    [](const ::testing::TestParamInfo<PhraseCase>& info) { return std::string(info.param.rule); });

TEST(ErrorPhrase, GoesThroughTheTranslateHookAndLeavesOtherCategoriesAlone) {
    setTranslator([](std::string_view czech) { return "[" + std::string(czech) + "]"; });
    // The destructor clears the translator however the test body is left; otherwise later tests in
    // the same process would get bracketed phrases.
    struct Reset {
        ~Reset() { setTranslator({}); }
    } reset;
    EXPECT_EQ(errorPhrase(EACCES), "[přístup odepřen]");
    EXPECT_EQ(errorPhrase(EDOM), "Numerical argument out of domain") << "the system's text is not ours to look up";
    // A future error belongs to neither errno category, so its number must not be looked up as an
    // errno. Its own message comes back, without the translator's brackets.
    const std::error_code future = std::make_error_code(std::future_errc::broken_promise);
    EXPECT_EQ(errorPhrase(future), future.message());
}

// The sentence a user reads for a platform failure names the step in our
// words and the reason in Czech; the technical description keeps the
// system's text for the journals.
struct DescriptionCase {
    const char* rule;
    std::system_error error;
    const char* sentence;
};

TEST(UserDescription, GivesTheSystemsErrorsInCzech) {
    // A sentence is step, colon, reason: the EACCES row keeps "Mazání /Users/ann/x" and ends in
    // "přístup odepřen". The EROFS row has no step, so the reason stands alone with no colon
    // before it.
    const DescriptionCase cases[] = {
        {"stepAndReason", std::system_error(EACCES, std::generic_category(), "Mazání /Users/ann/x"),
         "Mazání /Users/ann/x: přístup odepřen"},
        {"reasonAlone", std::system_error(EROFS, std::generic_category()), "disk je jen pro čtení"},
        {"systemCategory", std::system_error(std::error_code(ENOSPC, std::system_category()), "Zápis /tmp/a"),
         "Zápis /tmp/a: na disku není místo"},
        {"rareRest", std::system_error(EDOM, std::generic_category(), "Krok"),
         "Krok: Numerical argument out of domain"},
        {"otherCategory", std::system_error(std::make_error_code(std::future_errc::no_state), "Krok"),
         "Krok: No associated state"},
    };
    for (const DescriptionCase& c : cases) {
        EXPECT_EQ(userDescription(c.error), c.sentence) << c.rule;
        // The same error held in an exception pointer must give the same sentence as the error
        // passed directly.
        EXPECT_EQ(userDescription(std::make_exception_ptr(c.error)), c.sentence) << c.rule;
    }
    // The what() text of this type mixes in library wording, so the expected sentence has just the
    // path and the reason; the step "Procházení" does not appear.
    const std::filesystem::filesystem_error walked("Procházení", "/a/b",
                                                   std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(userDescription(walked), "/a/b: přístup odepřen") << "the library's English words make way for ours";
}

} // namespace
} // namespace velmora
