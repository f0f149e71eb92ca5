/*
 * Checks cleanup rules from their JSON text up to the table the program ships. The coding tests
 * decode a full and a minimal rule and encode them back; the malformed ones differ from the
 * minimal rule in a single key, so each refusal has one cause. decodeRules is then given whole
 * arrays. The last test loads the bundled rules and puts their folders and names before a
 * PathGuard set on a throw-away home.
 */
#include "Scanners/Rule.h"

#include "Support/Unicode.h"
#include "Safety/PathGuard.h"
#include "Support/CaseCoding.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <set>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using nlohmann::json;

// Holds all fourteen keys, the six optional ones included, so a key lost in either direction shows
// in the key list or in the final comparison.
constexpr const char* kFullRule = R"({
  "id": "r1", "category": "Mezipaměti", "dir": "Library/Caches", "why": "Proč", "effect": "Co se stane",
  "match": "ext", "level": "review", "destination": "trash",
  "ext": ["log"], "names": ["a.log"], "exclude": ["b.log"], "closed": ["com.example.app"],
  "appFromName": true, "minAgeHours": 1.5
})";

// Holds just the eight required keys. The tests below alter copies of it, so it must stay valid
// for their failures to mean anything.
constexpr const char* kMinimalRule = R"({
  "id": "r2", "category": "c", "dir": "d", "why": "w", "effect": "e",
  "match": "all", "level": "safe", "destination": "quarantine"
})";

TEST(RuleCoding, DecodesEveryFieldAndEncodesThemBackInDeclarationOrder) {
    const Rule rule = json::parse(kFullRule).get<Rule>();
    EXPECT_EQ(rule.id, "r1");
    EXPECT_EQ(rule.category, "Mezipaměti");
    EXPECT_EQ(rule.match, Rule::Match::ext);
    EXPECT_EQ(rule.level, Level::review);
    EXPECT_EQ(rule.destination, Destination::trash);
    EXPECT_EQ(rule.ext, std::vector<std::string>{"log"});
    EXPECT_EQ(rule.closed, std::vector<std::string>{"com.example.app"});
    EXPECT_EQ(rule.appFromName, true);
    EXPECT_EQ(rule.minAgeHours, 1.5);

    // ordered_json keeps keys in the order they were written. Plain json sorts them by name and
    // would hide the encoder's order.
    const nlohmann::ordered_json encoded = rule;
    std::vector<std::string> keys;
    for (const auto& item : encoded.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "category", "dir", "why", "effect", "match", "level",
                                              "destination", "ext", "names", "exclude", "closed", "appFromName",
                                              "minAgeHours"}));
    // Parsing into plain json re-sorts the keys, so this also shows that decoding does not depend
    // on their order.
    EXPECT_EQ(json::parse(encoded.dump()).get<Rule>(), rule);
}

TEST(RuleCoding, LeavesAbsentOptionalsOutAndReadsNullAsAbsent) {
    const Rule rule = json::parse(kMinimalRule).get<Rule>();
    EXPECT_FALSE(rule.ext || rule.names || rule.exclude || rule.closed || rule.appFromName || rule.minAgeHours);
    const nlohmann::ordered_json encoded = rule;
    EXPECT_EQ(encoded.size(), 8U);
    EXPECT_EQ(json::parse(encoded.dump()).get<Rule>(), rule);

    json withNulls = json::parse(kMinimalRule);
    // Null reads like a missing key and an unknown key is passed over. An empty list, by contrast,
    // is kept apart from an absent one, and the difference matters: empty names select nothing,
    // while absent names set no limit.
    withNulls["names"] = nullptr;
    withNulls["minAgeHours"] = nullptr;
    withNulls["unknownKey"] = 42;
    withNulls["closed"] = json::array();
    const Rule tolerant = withNulls.get<Rule>();
    EXPECT_FALSE(tolerant.names || tolerant.minAgeHours);
    EXPECT_EQ(tolerant.closed, std::vector<std::string>{}) << "an empty list stays present";

    // JSON tells whole numbers from fractions, yet 24 must be accepted where 1.5 is.
    json integerAge = json::parse(kMinimalRule);
    integerAge["minAgeHours"] = 24;
    EXPECT_EQ(integerAge.get<Rule>().minAgeHours, 24.0);
}

struct BadRule {
    const char* key;
    json value;  // null removes the key
    const char* rule;
};

void PrintTo(const BadRule& c, std::ostream* out) { *out << c.rule; }

class RuleDecoding : public ::testing::TestWithParam<BadRule> {};

TEST_P(RuleDecoding, RefusesAMalformedRule) {
    const BadRule& c = GetParam();
    json object = json::parse(kMinimalRule);
    // Storing the null instead of erasing the key would test a null value, not a missing key.
    if (c.value.is_null())
        object.erase(c.key);
    else
        object[c.key] = c.value;
    // An exception of another type, such as one from the JSON library passed on as it is, fails
    // the case too.
    EXPECT_THROW((void)object.get<Rule>(), DecodingError) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleDecoding, ::testing::Values(
    BadRule{"id", nullptr, "missing id"},
    BadRule{"dir", nullptr, "missing dir"},
    BadRule{"destination", nullptr, "missing destination"},
    BadRule{"id", 7, "id must be text"},
    BadRule{"why", json::array({"w"}), "why must be text"},
    BadRule{"match", "Ext", "match raw values are case-sensitive"},
    BadRule{"match", "glob", "unknown match"},
    BadRule{"level", "danger", "unknown level"},
    BadRule{"destination", "bin", "unknown destination"},
    BadRule{"level", 0, "level must be text"},
    BadRule{"ext", "log", "ext must be a list"},
    BadRule{"names", json::array({"a", 1}), "every name must be text"},
    BadRule{"closed", json::array({nullptr}), "a null item is no text"},
    BadRule{"appFromName", 1, "appFromName must be a Boolean"},
    BadRule{"minAgeHours", "24", "minAgeHours must be a number"},
    BadRule{"minAgeHours", true, "a Boolean is no number"}));

TEST(RuleTable, OneBadRuleFailsTheWholeTable) {
    const std::string good = kMinimalRule;
    EXPECT_EQ(decodeRules("[" + good + "," + good + "]").size(), 2U);
    EXPECT_TRUE(decodeRules("[]").empty());
    // The bad rule follows a good one, so a decoder that kept what it had read so far would be
    // caught.
    EXPECT_THROW((void)decodeRules("[" + good + ", {\"id\": \"x\"}]"), DecodingError);
    EXPECT_THROW((void)decodeRules(good), DecodingError) << "an object is no table";
    EXPECT_THROW((void)decodeRules("[" + good), DecodingError) << "torn JSON";
    EXPECT_THROW((void)decodeRules("[\"\xFF\"]"), DecodingError) << "invalid UTF-8";
}

// The shipped table against a throw-away home: every rule's folder lies in
// an allowed zone, holds no protected place, and every entry it could name
// passes the guard's text rules.
class ShippedRules : public test::ThrowawayTree {};

TEST_F(ShippedRules, DecodeAndStayInsideTheAllowedZones) {
    const std::vector<Rule> rules = Rule::bundled();
    ASSERT_FALSE(rules.empty());
    const std::string home = path("home");
    // The exclusions are empty, so a refusal below comes from the rule's own path and not from a
    // user's setting.
    const PathGuard guard(home, path("Applications"), {});

    std::set<std::string> ids;
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.id);
        EXPECT_TRUE(ids.insert(rule.id).second) << "identifiers are unique";
        EXPECT_FALSE(rule.category.empty() || rule.why.empty() || rule.effect.empty());
        // dir is joined to the home as plain text, so a step of .. could lead out of it.
        EXPECT_FALSE(rule.dir.empty() || rule.dir.starts_with("/") || rule.dir.find("..") != std::string::npos);

        const std::string folder = home + "/" + rule.dir;
        // A rule's folder may be the root of an allowed zone: the guard refuses the root itself
        // but accepts what lies in it. Any other refusal means the rule points to a wrong place.
        // The message may dereference folderRefusal because GoogleTest evaluates it only when the
        // check fails, and an empty optional passes.
        const auto folderRefusal = guard.quickRefusal(folder);
        EXPECT_TRUE(!folderRefusal || folderRefusal->kind() == Refusal::Kind::zoneRoot)
            << folderRefusal->technicalDescription();
        // Stands for an ordinary entry, since most names in a folder are known only at scan time.
        EXPECT_EQ(guard.quickRefusal(folder + "/probe-entry"), std::nullopt);
        for (const std::string& name : rule.names.value_or(std::vector<std::string>{}))
            EXPECT_EQ(guard.quickRefusal(folder + "/" + name), std::nullopt) << name;

        // Entries are compared lower-cased, so upper-case items would never match.
        for (const auto& list : {rule.ext, rule.names, rule.exclude}) {
            for (const std::string& item : list.value_or(std::vector<std::string>{})) {
                EXPECT_EQ(item, lowercased(item));
                EXPECT_FALSE(item.empty());
            }
        }
        if (rule.match == Rule::Match::ext) {
            // Must be an ASSERT, as the next line dereferences the list. An extension with a dot
            // could never match: only the last one is compared, so x.tar.log counts as log, not
            // tar.log.
            ASSERT_TRUE(rule.ext && !rule.ext->empty());
            for (const std::string& extension : *rule.ext) EXPECT_EQ(extension.find('.'), std::string::npos);
        }
        if (rule.names) {
            EXPECT_FALSE(rule.names->empty()) << "an empty list would select nothing";
        }
        if (rule.minAgeHours) {
            EXPECT_GE(*rule.minAgeHours, 0.0);
        }
        if (rule.destination == Destination::trash) {
            EXPECT_TRUE(hasPathPrefix(folder, home + "/Downloads")) << "only the user's own files go to the Trash";
        }
    }
}

} // namespace
} // namespace velmora
