// CaseCoding.h: the JSON form of an enumeration with payloads.
//
// A value is an object with exactly one key, the case name, whose value is
// an object holding the payloads under "_0" and "_1" (empty for a case
// without payload). Keys that are no case names are ignored when reading.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// A JSON text that does not decode into the wanted value.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DecodedCase {
    std::string name;
    const nlohmann::json* payload;  // the object under the case name
};

// The one case-name key of `json` and its payload object. Throws DecodingError:
// "Invalid number of keys found, expected one." when not exactly one case name
// counts, or a type mismatch when the json or the payload is no object.
[[nodiscard]] DecodedCase decodeCase(const nlohmann::json& json, std::initializer_list<std::string_view> caseNames);
// The payload text under `key`; throws DecodingError when missing or not a text.
[[nodiscard]] std::string payloadText(const nlohmann::json& payload, const char* key);

} // namespace velmora
