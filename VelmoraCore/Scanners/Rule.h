// Rule.h: one junk rule of the rule table, and how sure the system is of it.
//
// A Rule names a folder under the home and says which of its direct entries
// are junk, how certain that is (Level), where they go when removed, which
// applications must be closed first and how old they must be. The table
// ships inside the core as the resource "rules.json", a JSON array of rules
// whose keys are the field names; order matters, as the first rule that
// yields a path owns it. Decoding is strict: a missing required key, a value
// of the wrong type or an unknown enumeration text fails the whole table,
// while unknown keys are ignored.
#pragma once

#include "Safety/LogRecord.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class Level { safe, review };

[[nodiscard]] std::string_view rawValue(Level level);
[[nodiscard]] std::optional<Level> levelFromRawValue(std::string_view text);

// Coded as the raw text; decoding another text throws DecodingError.
void to_json(nlohmann::json& json, Level level);
void to_json(nlohmann::ordered_json& json, Level level);
void from_json(const nlohmann::json& json, Level& level);

struct Rule {
    // How a rule selects the entries of its folder.
    enum class Match {
        all,         // every entry
        ext,         // the lower-cased name's extension is one of `ext`
        bundleId,    // the name as listed looks like a bundle identifier
        notBundleId  // it does not
    };

    std::string id;
    std::string category;  // localisation key of the group
    std::string dir;       // relative to the home folder
    std::string why;       // localisation key of the reason; the journal reason on removal
    std::string effect;    // localisation key of what removal does
    Match match = Match::all;
    Level level = Level::review;
    Destination destination = Destination::quarantine;
    std::optional<std::vector<std::string>> ext;      // lower case, no dot
    std::optional<std::vector<std::string>> names;    // only these lower-cased names; empty: none
    std::optional<std::vector<std::string>> exclude;  // never these lower-cased names
    std::optional<std::vector<std::string>> closed;   // bundle identifiers that must not run
    std::optional<bool> appFromName;                  // the entry's name is also such an identifier
    std::optional<double> minAgeHours;                // newest change must be older than this

    // The shipped table, decoded afresh on every call. Throws std::system_error
    // when the build carries no table and DecodingError when it does not decode.
    [[nodiscard]] static std::vector<Rule> bundled();

    friend bool operator==(const Rule&, const Rule&) = default;
};

[[nodiscard]] std::string_view rawValue(Rule::Match match);
[[nodiscard]] std::optional<Rule::Match> matchFromRawValue(std::string_view text);

void to_json(nlohmann::json& json, Rule::Match match);
void to_json(nlohmann::ordered_json& json, Rule::Match match);
void from_json(const nlohmann::json& json, Rule::Match& match);

// Keys in declaration order; absent optional fields are left out.
void to_json(nlohmann::ordered_json& json, const Rule& rule);
// Throws DecodingError for a missing required key, a wrong type or an unknown enumeration text.
void from_json(const nlohmann::json& json, Rule& rule);

// A JSON array of rules; throws DecodingError for bad JSON or any rule that does not decode.
[[nodiscard]] std::vector<Rule> decodeRules(std::string_view text);

} // namespace velmora
