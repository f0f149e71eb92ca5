/*
 * Translates rules between JSON and the Rule struct. decodeRules() parses the text and decodes the
 * elements one by one through from_json(), which checks the fields with small helpers. A failed
 * check throws a DecodingError, and the layers it passes on its way out add the key or the index
 * of the rule. Writing goes through ordered_json, so the keys keep the order in which they are
 * set.
 */
#include "Scanners/Rule.h"

#include "Platform/CoreResources.h"
#include "Support/CaseCoding.h"

#include <array>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using nlohmann::json;

// Indexed by the enumerator's number, so the texts must stand in the order of Level: safe is 0,
// review is 1.
constexpr std::array<std::string_view, 2> kLevels{"safe", "review"};
// The same holds for Rule::Match: a new enumerator needs its text at the same position.
constexpr std::array<std::string_view, 4> kMatches{"all", "ext", "bundleId", "notBundleId"};

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::string_view, N>& names, std::string_view text) {
    // The position found is the enumerator's value: "ext" stands at 1, hence Match::ext. The
    // comparison is exact, so "Ext" gives nothing.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<Enum>(i);
    return std::nullopt;
}

DecodingError typeMismatch(const char* type, const char* key) {
    return DecodingError(std::string("Expected to decode ") + type + " for key \"" + key + "\".");
}

// A required key holds a value; null counts as missing.
const json& required(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw DecodingError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

// An optional key is absent when missing or null.
const json* optional(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const json& value, const char* key) {
    if (!value.is_string()) throw typeMismatch("String", key);
    return value.get<std::string>();
}

std::vector<std::string> texts(const json& value, const char* key) {
    if (!value.is_array()) throw typeMismatch("Array<String>", key);
    std::vector<std::string> items;
    items.reserve(value.size());
    // One item that is no string, null included, fails the whole list.
    for (const json& item : value) items.push_back(text(item, key));
    return items;
}

template <typename Enum>
Enum enumeration(const json& value, const char* key) {
    // The enumeration's own from_json sees only the value, so the key is added here, where it is
    // known.
    try {
        return value.get<Enum>();
    } catch (const DecodingError& error) {
        throw DecodingError(std::string(error.what()) + " (key \"" + key + "\")");
    }
}

std::optional<std::vector<std::string>> optionalTexts(const json& object, const char* key) {
    const json* value = optional(object, key);
    if (!value) return std::nullopt;
    return texts(*value, key);
}

} // namespace

// The index is not checked: the level must be a declared enumerator.
std::string_view rawValue(Level level) { return kLevels[static_cast<std::size_t>(level)]; }
std::optional<Level> levelFromRawValue(std::string_view text) { return fromRaw<Level>(kLevels, text); }

std::string_view rawValue(Rule::Match match) { return kMatches[static_cast<std::size_t>(match)]; }
std::optional<Rule::Match> matchFromRawValue(std::string_view text) { return fromRaw<Rule::Match>(kMatches, text); }

void to_json(json& out, Level level) { out = rawValue(level); }
void to_json(nlohmann::ordered_json& out, Level level) { out = rawValue(level); }

void from_json(const json& in, Level& level) {
    // The type test comes first because get_ref would throw the library's own exception, not a
    // DecodingError, for a value that is no string.
    const auto value = in.is_string() ? levelFromRawValue(in.get_ref<const std::string&>()) : std::nullopt;
    if (!value) throw DecodingError("Cannot initialize Level from invalid value.");
    level = *value;
}

void to_json(json& out, Rule::Match match) { out = rawValue(match); }
void to_json(nlohmann::ordered_json& out, Rule::Match match) { out = rawValue(match); }

void from_json(const json& in, Rule::Match& match) {
    const auto value = in.is_string() ? matchFromRawValue(in.get_ref<const std::string&>()) : std::nullopt;
    if (!value) throw DecodingError("Cannot initialize Match from invalid value.");
    match = *value;
}

void to_json(nlohmann::ordered_json& out, const Rule& rule) {
    out = nlohmann::ordered_json::object();
    out["id"] = rule.id;
    out["category"] = rule.category;
    out["dir"] = rule.dir;
    out["why"] = rule.why;
    out["effect"] = rule.effect;
    out["match"] = rule.match;
    out["level"] = rule.level;
    out["destination"] = rule.destination;
    // An absent field is omitted and not written as null, though decoding reads both alike. An
    // empty list is written, since it means something else: an empty `names` selects nothing, an
    // absent one does not restrict the names.
    if (rule.ext) out["ext"] = *rule.ext;
    if (rule.names) out["names"] = *rule.names;
    if (rule.exclude) out["exclude"] = *rule.exclude;
    if (rule.closed) out["closed"] = *rule.closed;
    if (rule.appFromName) out["appFromName"] = *rule.appFromName;
    if (rule.minAgeHours) out["minAgeHours"] = *rule.minAgeHours;
}

void from_json(const json& in, Rule& rule) {
    if (!in.is_object()) throw DecodingError("Expected to decode Dictionary but found another type instead.");
    // Filled apart and moved over at the end, so a throw halfway leaves the caller's rule as it
    // was.
    Rule decoded;
    decoded.id = text(required(in, "id"), "id");
    decoded.category = text(required(in, "category"), "category");
    decoded.dir = text(required(in, "dir"), "dir");
    decoded.why = text(required(in, "why"), "why");
    decoded.effect = text(required(in, "effect"), "effect");
    decoded.match = enumeration<Rule::Match>(required(in, "match"), "match");
    decoded.level = enumeration<Level>(required(in, "level"), "level");
    decoded.destination = enumeration<Destination>(required(in, "destination"), "destination");
    decoded.ext = optionalTexts(in, "ext");
    decoded.names = optionalTexts(in, "names");
    decoded.exclude = optionalTexts(in, "exclude");
    decoded.closed = optionalTexts(in, "closed");
    if (const json* value = optional(in, "appFromName")) {
        // The numbers 0 and 1 are refused, and a missing key leaves the field unset, which is not
        // the same as false.
        if (!value->is_boolean()) throw typeMismatch("Bool", "appFromName");
        decoded.appFromName = value->get<bool>();
    }
    if (const json* value = optional(in, "minAgeHours")) {
        // Whole numbers pass too: 24 is read as 24.0.
        if (!value->is_number()) throw typeMismatch("Double", "minAgeHours");
        decoded.minAgeHours = value->get<double>();
    }
    rule = std::move(decoded);
}

std::vector<Rule> decodeRules(std::string_view text) {
    json document;
    try {
        // The library's parse error is wrapped, so that bad syntax and bad content reach the
        // caller as one exception type.
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        throw DecodingError(std::string("The data isn't valid JSON: ") + error.what());
    }
    if (!document.is_array()) throw DecodingError("Expected to decode Array<Rule> but found another type instead.");
    std::vector<Rule> rules;
    rules.reserve(document.size());
    for (std::size_t index = 0; index < document.size(); ++index) {
        try {
            rules.push_back(document[index].get<Rule>());
        } catch (const DecodingError& error) {
            // Indexes count from 0: an unknown level in the third rule is reported under "Rule 2:
            // ", with the key "level" at the end.
            throw DecodingError("Rule " + std::to_string(index) + ": " + error.what());
        }
    }
    return rules;
}

std::vector<Rule> Rule::bundled() { return decodeRules(coreResource("rules", "json")); }

} // namespace velmora
