/*
 * Checks the two texts a SafetyError carries, explanation() for the user and
 * technicalDescription() for records, and that what() returns the technical one. A table drives
 * the text checks, and the comparisons after it show that equality goes by case and payload, not
 * by sentence. The second test covers asSafetyError, which turns a platform error into a system
 * case and hands a SafetyError back unchanged.
 */
#include "Safety/SafetyError.h"

#include <gtest/gtest.h>

#include <system_error>

namespace velmora {
namespace {

struct ErrorCase {
    SafetyError error;
    const char* sentence;
    // Also the label of the case in the first check's failure message.
    const char* technical;
};

TEST(SafetyErrorText, EachCaseHasItsSentenceAndTechnicalForm) {
    const ErrorCase cases[] = {
        {SafetyError::refused(Refusal::lastCopy()), "Poslední kopie musí zůstat.", "refused(lastCopy)"},
        {SafetyError::refused(Refusal::protectedBy("/home/a/Documents")), "Chráněno: /home/a/Documents",
         "refused(protected(\"/home/a/Documents\"))"},
        {SafetyError::system("koš"), "koš", "system(\"koš\")"},
        {SafetyError::dryRunOnly(), "Aplikace je v režimu jen pro čtení.", "dryRunOnly"},
        {SafetyError::planExpired(), "Potvrzení vypršelo, zkus to znovu.", "planExpired"},
        {SafetyError::unknownPlan(), "Potvrzení vypršelo, zkus to znovu.", "unknownPlan"},
        {SafetyError::notRestorable(), "Položka tam, kam ji aplikace dala, už není.", "notRestorable"},
        {SafetyError::destinationExists(), "Na původním místě už něco je, nic jsem nepřepsal.", "destinationExists"},
        {SafetyError::changedSincePlan(), "Položka se mezitím změnila.", "changedSincePlan"},
        {SafetyError::skipped(), "Přeskočeno.", "skipped"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(c.error.explanation(), c.sentence) << c.technical;
        EXPECT_EQ(c.error.technicalDescription(), c.technical);
        EXPECT_STREQ(c.error.what(), c.technical);
    }
    EXPECT_NE(SafetyError::planExpired(), SafetyError::unknownPlan()) << "equal sentences, different cases";
    // The payload takes part in equality: the same case with another text is another error.
    EXPECT_NE(SafetyError::system("a"), SafetyError::system("b"));
    EXPECT_EQ(SafetyError::refused(Refusal::missing()), SafetyError::refused(Refusal::missing()));
}

TEST(SafetyErrorText, OtherErrorsBecomeSystemWithTheirDescriptionForTheUser) {
    const std::system_error platform(EXDEV, std::generic_category(), "Přesun");
    // The prefix "Přesun" is kept and EXDEV gets Czech wording after it, while
    // technicalDescription leaves what() as the platform wrote it.
    EXPECT_EQ(asSafetyError(platform), SafetyError::system("Přesun: cíl je na jiném disku"));
    EXPECT_EQ(technicalDescription(platform), platform.what()) << "the platform's own text for a failed record";
    EXPECT_EQ(asSafetyError(SafetyError::skipped()), SafetyError::skipped());
}

} // namespace
} // namespace velmora
