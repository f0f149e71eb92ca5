/*
 * Pins how a refusal value reads, encodes, decodes and compares. Two tables of rows drive
 * parameterised suites: one takes a value to its sentence and JSON and back again, the other feeds
 * JSON to fromJson and expects either a value or a DecodingError. Both judge decoded values by
 * Refusal's own equality, so the separate equality test backs them up. The translator outlives a
 * single call, so the localisation test has to reset it: the sentence table expects the Czech
 * texts.
 */
#include "Safety/Refusal.h"

#include "Support/CaseCoding.h"
#include "Support/Localization.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using Kind = Refusal::Kind;

// The texts are borrowed pointers, so a row should be built from string literals, which outlive
// the suite.
struct RefusalCase {
    Refusal refusal;
    const char* sentence;
    const char* json;
    // GoogleTest prints the parameter through this operator, so a failing row shows its case and
    // payload instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
        return out << c.refusal.technicalDescription();
    }
};

class EveryRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EveryRefusal, ExplainsEncodesAndDecodes) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(c.refusal.explanation(), c.sentence);
    // dump() without arguments writes no whitespace and leaves non-ASCII text as UTF-8, so the
    // expected JSON has to be compact and match byte for byte, a combining accent in a path
    // included.
    EXPECT_EQ(c.refusal.toJson().dump(), c.json);
    EXPECT_EQ(Refusal::fromJson(nlohmann::json::parse(c.json)), c.refusal);
}

// Declaration order is the coding order; every sentence byte for byte.
INSTANTIATE_TEST_SUITE_P(Cases, EveryRefusal, ::testing::Values(
    RefusalCase{Refusal::notAbsolute(), "Neplatná cesta.", R"({"notAbsolute":{}})"},
    RefusalCase{Refusal::suspiciousPath(), "Cesta obsahuje nebezpečné znaky nebo části.", R"({"suspiciousPath":{}})"},
    RefusalCase{Refusal::missing(), "Položka neexistuje nebo ji nelze přečíst.", R"({"missing":{}})"},
    RefusalCase{Refusal::outsideAllowedZones(), "Je mimo místa, kde aplikace smí uklízet.",
                R"({"outsideAllowedZones":{}})"},
    RefusalCase{Refusal::zoneRoot(), "Celou hlavní složku nelze odstranit.", R"({"zoneRoot":{}})"},
    RefusalCase{Refusal::protectedBy("/Library"), "Chráněno: /Library", R"({"protected":{"_0":"/Library"}})"},
    RefusalCase{Refusal::containsProtected("/Users/ann/Documents"), "Uvnitř je chráněná složka: /Users/ann/Documents",
                R"({"containsProtected":{"_0":"/Users/ann/Documents"}})"},
    RefusalCase{Refusal::excluded("/Users/ann/Projekt"), "Na tvém seznamu „nikdy nemazat“: /Users/ann/Projekt",
                R"({"excluded":{"_0":"/Users/ann/Projekt"}})"},
    RefusalCase{Refusal::cloudOnly(), "Soubor je jen v iCloudu.", R"({"cloudOnly":{}})"},
    RefusalCase{Refusal::otherOwner(), "Položka patří systému nebo jinému uživateli.", R"({"otherOwner":{}})"},
    RefusalCase{Refusal::otherVolume(), "Položka je na jiném disku.", R"({"otherVolume":{}})"},
    RefusalCase{Refusal::containsCloudFiles(), "Uvnitř jsou soubory uložené jen v iCloudu.",
                R"({"containsCloudFiles":{}})"},
    RefusalCase{Refusal::lastCopy(), "Poslední kopie musí zůstat.", R"({"lastCopy":{}})"},
    RefusalCase{Refusal::systemProtected(), "Chráněno systémem (SIP).", R"({"systemProtected":{}})"},
    RefusalCase{Refusal::alreadyInTrash(), "Položka už je v koši, přesunem by se nic neuvolnilo.",
                R"({"alreadyInTrash":{}})"},
    RefusalCase{Refusal::unrecognisable(),
                "Disk neuchovává, kdy položka vznikla, takže by ji aplikace později nepoznala. Zůstává na místě.",
                R"({"unrecognisable":{}})"},
    RefusalCase{Refusal::protectedBy("/Users/žluťoučký kůň/Cafe\xCC\x81 \"q\""),
                "Chráněno: /Users/žluťoučký kůň/Cafe\xCC\x81 \"q\"",
                R"({"protected":{"_0":"/Users/žluťoučký kůň/Cafe)" "\xCC\x81" R"( \"q\""}})"}));

TEST(Refusal, EqualOnlyWithCaseAndPayload) {
    EXPECT_EQ(Refusal::protectedBy("/Library"), Refusal::protectedBy("/Library"));
    EXPECT_NE(Refusal::protectedBy("/Library"), Refusal::protectedBy("/System"));
    // The payload is the same on both sides, so only the case can tell them apart.
    EXPECT_NE(Refusal::protectedBy("/Library"), Refusal::containsProtected("/Library"));
    EXPECT_NE(Refusal::missing(), Refusal::zoneRoot());
    // The constructor has to drop the text here: equality compares payloads, so a kept "ignored"
    // would make this value differ from missing().
    EXPECT_EQ(Refusal(Kind::missing, "ignored"), Refusal::missing()) << "a case without payload keeps none";
}

TEST(Refusal, TechnicalDescriptionIsTheCaseWithItsPayload) {
    EXPECT_EQ(Refusal::missing().technicalDescription(), "missing");
    EXPECT_EQ(Refusal::protectedBy("/Library").technicalDescription(), "protected(\"/Library\")");
    // The temporary lives until the whole comparison ends, so the pointer from what() is still
    // valid when it is read.
    EXPECT_STREQ(Refusal::excluded("/x").what(), "excluded(\"/x\")");
}

TEST(Refusal, WholeSentenceIsLocalisedWithThePayloadAsArgument) {
    // The lookup key is the Czech template with its %@ still in place, not the finished sentence.
    // A text without a translation comes back as it was, which leaves the Czech wording.
    setTranslator([](std::string_view czech) {
        if (czech == "Chráněno: %@") return std::string("Protected (%@).");
        if (czech == "Neplatná cesta.") return std::string("Invalid path.");
        return std::string(czech);
    });
    // The payload holds a placeholder of its own. "Protected (%@)." must become "Protected (/a %@
    // b).", so inserted text must not be searched for %@ again.
    const std::string payloadSentence = Refusal::protectedBy("/a %@ b").explanation();
    const std::string plainSentence = Refusal::notAbsolute().explanation();
    const std::string untranslated = Refusal::excluded("/x").explanation();
    // The sentences are already held as strings, so the reset can come before the checks without
    // changing them.
    setTranslator(nullptr);
    EXPECT_EQ(payloadSentence, "Protected (/a %@ b).") << "the payload goes in unchanged";
    EXPECT_EQ(plainSentence, "Invalid path.");
    EXPECT_EQ(untranslated, "Na tvém seznamu „nikdy nemazat“: /x");
}

struct DecodeCase {
    const char* json;
    std::optional<Refusal> decoded;  // empty: decoding fails
    const char* message;             // the failure's description, when it is fixed
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.rule; }
};

class DecodingRefusal : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodingRefusal, FollowsTheSingleKeyRules) {
    const DecodeCase& c = GetParam();
    // Parsed outside the try block, so a malformed row fails the test rather than passing as a
    // refused decoding.
    const auto json = nlohmann::json::parse(c.json);
    if (c.decoded) {
        EXPECT_EQ(Refusal::fromJson(json), *c.decoded) << c.rule;
        return;
    }
    // Only a DecodingError counts as the expected failure; another exception type leaves the test
    // body and fails it.
    try {
        static_cast<void>(Refusal::fromJson(json));
        ADD_FAILURE() << c.rule << ": decoded";
    } catch (const DecodingError& error) {
        // A null message accepts whatever description the error carries; the type alone is then
        // checked.
        if (c.message != nullptr) {
            EXPECT_STREQ(error.what(), c.message) << c.rule;
        }
    }
}

// Only keys that name a case are counted. "missing" beside "note" counts as one and decodes, while
// "Missing" with "protectedBy" counts as none, because the encoded name is "protected" and letter
// case matters.
constexpr const char* kKeyCount = "Invalid number of keys found, expected one.";

// A plain case ignores what its object contains but still needs an object: {"other":1} decodes,
// while [] and null fail.
INSTANTIATE_TEST_SUITE_P(Rules, DecodingRefusal, ::testing::Values(
    DecodeCase{R"({"missing":{}})", Refusal::missing(), nullptr, "plain case"},
    DecodeCase{R"({"missing":{"other":1}})", Refusal::missing(), nullptr, "content of a plain case ignored"},
    DecodeCase{R"({"missing":{},"note":"x"})", Refusal::missing(), nullptr, "other keys beside one case ignored"},
    DecodeCase{R"({"excluded":{"_0":"/a","_1":"b"}})", Refusal::excluded("/a"), nullptr, "extra payload key ignored"},
    DecodeCase{R"({})", std::nullopt, kKeyCount, "no key"},
    DecodeCase{R"({"missing":{},"zoneRoot":{}})", std::nullopt, kKeyCount, "two cases"},
    DecodeCase{R"({"Missing":{},"protectedBy":{}})", std::nullopt, kKeyCount, "no case name (case matters)"},
    DecodeCase{R"({"missing":[]})", std::nullopt, nullptr, "payload is an array"},
    DecodeCase{R"({"missing":null})", std::nullopt, nullptr, "payload is null"},
    DecodeCase{R"({"protected":{}})", std::nullopt, "No value associated with key \"_0\".", "payload text missing"},
    DecodeCase{R"({"protected":{"_0":7}})", std::nullopt, nullptr, "payload is no text"},
    DecodeCase{R"(["missing"])", std::nullopt, nullptr, "not an object"},
    DecodeCase{R"("missing")", std::nullopt, nullptr, "a bare text"}));

} // namespace
} // namespace velmora
