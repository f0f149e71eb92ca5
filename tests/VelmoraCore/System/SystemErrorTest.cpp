/*
 * Pins down the texts a SystemError turns into. wire() gives a JSON object with the case name as
 * its key, fromJson() reads that object back, and technicalDescription() names the case for a log
 * or a failed check. The user's Czech sentence comes either from the error itself or from the
 * static explanation(), which takes a wire text. Both ways must agree, and a text that does not
 * decode must come back as it was, so the expected strings here are the contract for both ends.
 */
#include "System/SystemError.h"

#include "Support/CaseCoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// Feeds the round-trip test: the cases without payload, two refusals, posix once per step, and
// system with awkward text. Quotes, slashes, a newline and a two-byte UTF-8 letter must survive
// the escaping, and so must an empty text. The list is kept by hand, so a new case or step is
// covered only once it is added here.
std::vector<SystemError> everyCase() {
    return {
        SystemError::refused(Refusal::protectedBy("/Library/LaunchDaemons/com.apple.x.plist")),
        SystemError::refused(Refusal::otherVolume()),
        SystemError::changed(),
        SystemError::destinationExists(),
        SystemError::notRestorable(),
        SystemError::unsafeStore(),
        SystemError::notAllowed(),
        SystemError::rejected(),
        SystemError::posix(SystemError::Step::quarantine, ENOSPC),
        SystemError::posix(SystemError::Step::move, EACCES),
        SystemError::posix(SystemError::Step::restore, EXDEV),
        SystemError::posix(SystemError::Step::delete_, EPERM),
        SystemError::posix(SystemError::Step::store, EROFS),
        SystemError::system("launchctl: Could not find service \"x/y\" in domain\n\xC5\xBE"),
        SystemError::system(""),
    };
}

struct WireCase {
    SystemError error;
    const char* wire;
};

// Compares whole strings, so key order, spacing and escaping all count. Slashes must appear as \/
// in the wire text, which nlohmann's own dump() does not do. A change here breaks any reader that
// holds texts in the old form.
TEST(SystemErrorWire, GoldenTexts) {
    const std::vector<WireCase> cases = {
        {SystemError::posix(SystemError::Step::move, 13), R"({"posix":{"_0":"move","_1":13}})"},
        {SystemError::posix(SystemError::Step::delete_, 2), R"({"posix":{"_0":"delete","_1":2}})"},
        {SystemError::changed(), R"({"changed":{}})"},
        {SystemError::destinationExists(), R"({"destinationExists":{}})"},
        {SystemError::notRestorable(), R"({"notRestorable":{}})"},
        {SystemError::unsafeStore(), R"({"unsafeStore":{}})"},
        {SystemError::notAllowed(), R"({"notAllowed":{}})"},
        {SystemError::rejected(), R"({"rejected":{}})"},
        {SystemError::system("a/b \"c\""), R"({"system":{"_0":"a\/b \"c\""}})"},
        {SystemError::refused(Refusal::protectedBy("/Library/Caches/com.apple.x")),
         R"({"refused":{"_0":{"protected":{"_0":"\/Library\/Caches\/com.apple.x"}}}})"},
        {SystemError::refused(Refusal::missing()), R"({"refused":{"_0":{"missing":{}}}})"},
    };
    for (const WireCase& c : cases) EXPECT_EQ(c.error.wire(), c.wire) << c.error.technicalDescription();
}

// Goes through the wire text twice: once back to an equal error, once straight to the sentence.
// The second check catches a decoder that loses a payload, since the sentence would then differ.
TEST(SystemErrorWire, EveryCaseRoundTripsToItsExplanation) {
    for (const SystemError& error : everyCase()) {
        const std::string wire = error.wire();
        EXPECT_EQ(SystemError::fromJson(nlohmann::json::parse(wire)), error) << wire;
        EXPECT_EQ(SystemError::explanation(wire), error.explanation()) << wire;
    }
}

// A refusal inside an error adds no prefix of its own: the sentence is the refusal's, down to the
// name after the colon.
TEST(SystemErrorWire, RefusalKeepsItsOwnSentenceAndPayload) {
    const Refusal refusal = Refusal::protectedBy("com.sorvanto.app");
    EXPECT_EQ(SystemError::explanation(SystemError::refused(refusal).wire()), refusal.explanation());
    EXPECT_EQ(refusal.explanation(), "Chráněno: com.sorvanto.app");
}

// A posix sentence is the step's title, a colon and the reason, so move with EACCES gives "přesun:
// přístup odepřen". The other cases are fixed sentences, and system passes its text on untouched.
TEST(SystemErrorExplanation, Sentences) {
    EXPECT_EQ(SystemError::posix(SystemError::Step::move, EACCES).explanation(), "přesun: přístup odepřen");
    EXPECT_EQ(SystemError::posix(SystemError::Step::store, ENOENT).explanation(),
              "systémová karanténa: položka už neexistuje");
    EXPECT_EQ(SystemError::posix(SystemError::Step::delete_, EDOM).explanation(),
              "smazání: Numerical argument out of domain")
        << "the rare rest keeps the system's text";
    // EXDEV is the one errno here whose reason depends on the step: a mounted disk inside for a
    // deletion, a target on another disk for a move. A table keyed by errno alone would fail one
    // of the two.
    EXPECT_EQ(SystemError::posix(SystemError::Step::delete_, EXDEV).explanation(),
              "smazání: uvnitř je připojený jiný disk")
        << "a deletion stops there only at a mount inside the item";
    EXPECT_EQ(SystemError::posix(SystemError::Step::move, EXDEV).explanation(), "přesun: cíl je na jiném disku");
    EXPECT_EQ(SystemError::changed().explanation(), "Položka se mezitím změnila.");
    EXPECT_EQ(SystemError::destinationExists().explanation(), "Na původním místě už něco je, nic jsem nepřepsal.");
    EXPECT_EQ(SystemError::notRestorable().explanation(), "Položka v systémové karanténě není.");
    EXPECT_EQ(SystemError::unsafeStore().explanation(), "Systémová karanténa nemá bezpečná práva.");
    EXPECT_EQ(SystemError::notAllowed().explanation(), "Tuhle položku pomocník nesmí měnit.");
    EXPECT_EQ(SystemError::rejected().explanation(), "Systém změnu nepřijal.");
    EXPECT_EQ(SystemError::system("Bootstrap failed: 5").explanation(), "Bootstrap failed: 5");
}

TEST(SystemErrorStep, RawValuesAndTitles) {
    using Step = SystemError::Step;
    // The raw value of delete_ is "delete": the underscore is there only because delete is a C++
    // keyword, and it must not leak into the wire text.
    const std::vector<std::tuple<Step, const char*, const char*>> steps = {
        {Step::quarantine, "quarantine", "karanténa"}, {Step::move, "move", "přesun"},
        {Step::restore, "restore", "obnova"},          {Step::delete_, "delete", "smazání"},
        {Step::store, "store", "systémová karanténa"},
    };
    for (const auto& [step, raw, title] : steps) {
        EXPECT_EQ(SystemError::rawValue(step), raw);
        EXPECT_EQ(SystemError::title(step), title);
        EXPECT_EQ(SystemError::stepFromRawValue(raw), step);
    }
    // Matching is exact. Another case, the C++ spelling or an empty text gives nullopt, not some
    // default step.
    EXPECT_EQ(SystemError::stepFromRawValue("Move"), std::nullopt);
    EXPECT_EQ(SystemError::stepFromRawValue("delete_"), std::nullopt);
    EXPECT_EQ(SystemError::stepFromRawValue(""), std::nullopt);
}

struct UndecodedCase {
    const char* text;
    const char* rule;
};

// Each text is close to a valid one but breaks a single rule, and explanation() must hand it back
// without throwing. The number 4294967296 is 2^32, whose low 32 bits are zero, so a plain
// narrowing would turn it into errno 0 and invent a reason; 1.5 would likewise shrink to 1.
TEST(SystemErrorExplanation, TextsThatDoNotDecodeComeBackUnchanged) {
    const std::vector<UndecodedCase> cases = {
        {R"({"changed":{},"rejected":{}})", "two case names"},
        {"", "empty text"},
        {"The operation couldn’t be completed.", "plain description"},
        {R"({"posix":{"_0":"copy","_1":13}})", "unknown step"},
        {R"({"posix":{"_0":"move"}})", "missing errno"},
        {R"({"posix":{"_0":"move","_1":"13"}})", "errno as text"},
        {R"({"posix":{"_0":"move","_1":4294967296}})", "errno beyond 32 bits"},
        {R"({"posix":{"_0":"move","_1":1.5}})", "errno with a fraction"},
        {R"({"system":{}})", "missing text"},
        {R"({"refused":{"_0":{"nonsense":{}}}})", "unknown refusal"},
        {R"({"changed":[]})", "payload no object"},
        {R"({"other":{}})", "no case name"},
        {"[]", "not an object"},
        {"\"changed\"", "bare text"},
    };
    for (const UndecodedCase& c : cases) EXPECT_EQ(SystemError::explanation(c.text), c.text) << c.rule;
}

// Unknown keys are skipped at both levels, "note" beside the case and "x" inside the payload. Key
// order does not matter, and a negative errno is kept as it is.
TEST(SystemErrorDecoding, IgnoresKeysThatAreNoCaseNames) {
    EXPECT_EQ(SystemError::fromJson(nlohmann::json::parse(R"({"changed":{},"note":1})")), SystemError::changed());
    EXPECT_EQ(SystemError::fromJson(nlohmann::json::parse(R"({"posix":{"_1":-1,"_0":"store","x":0}})")),
              SystemError::posix(SystemError::Step::store, -1));
    // Written as try and catch because the message is checked as well as the type. FAIL is reached
    // only when nothing was thrown.
    try {
        (void)SystemError::fromJson(nlohmann::json::parse(R"({"changed":{},"rejected":{}})"));
        FAIL() << "two case names decoded";
    } catch (const DecodingError& error) {
        EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
}

// Text payloads are quoted and numbers and steps are bare, also when nested; a case without
// payload is just its name. what() returns this technical form, not the Czech sentence.
TEST(SystemErrorDescription, NamesTheCaseWithItsPayload) {
    EXPECT_EQ(SystemError::posix(SystemError::Step::move, 13).technicalDescription(), "posix(move, 13)");
    EXPECT_EQ(SystemError::refused(Refusal::protectedBy("x")).technicalDescription(), "refused(protected(\"x\"))");
    EXPECT_EQ(SystemError::notRestorable().technicalDescription(), "notRestorable");
    EXPECT_STREQ(SystemError::changed().what(), "changed");
}

} // namespace
} // namespace velmora
