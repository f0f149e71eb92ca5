/*
 * Reads the JSON form of a case: decodeCase picks the single known name out of an object, and
 * payloadText then takes one string out of that case's payload.
 */
#include "Support/CaseCoding.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velmora {

DecodedCase decodeCase(const nlohmann::json& json, std::initializer_list<std::string_view> caseNames) {
    if (!json.is_object()) throw DecodingError("Expected to decode Dictionary but found another type instead.");
    DecodedCase found{{}, nullptr};
    int count = 0;
    for (const auto& [key, value] : json.items()) {
        if (std::ranges::find(caseNames, std::string_view(key)) == caseNames.end()) continue;
        ++count;
        // The payload points into the caller's json, so the result must not outlive it.
        found = DecodedCase{key, &value};
    }
    // With cases a and b, {"a":{},"b":{}} counts 2 and {"x":{}} counts 0; both are refused. A
    // count of one also means the payload pointer below is set.
    if (count != 1) throw DecodingError("Invalid number of keys found, expected one.");
    if (!found.payload->is_object())
        throw DecodingError("Expected to decode Dictionary but found another type instead.");
    return found;
}

std::string payloadText(const nlohmann::json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end()) throw DecodingError(std::string("No value associated with key \"") + key + "\".");
    if (!it->is_string()) throw DecodingError("Expected to decode String but found another type instead.");
    return it->get<std::string>();
}

} // namespace velmora
