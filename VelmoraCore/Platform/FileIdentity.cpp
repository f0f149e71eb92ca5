/*
 * Converts a file identity to and from JSON for both of the library's object types, sorted and
 * insertion-ordered. Reading goes through one shared template that checks kind and range before
 * converting, because the library's own get() would narrow a number that is too large without
 * complaint.
 */
#include "Platform/FileIdentity.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// Both fields are assigned only after every check has passed, so a throw leaves `identity` as it
// was. A missing key throws from at().
template <typename Json>
void decode(const Json& json, FileIdentity& identity) {
    const auto& device = json.at("device");
    const auto& inode = json.at("inode");
    if (!device.is_number_integer() || !inode.is_number_integer())
        throw Json::type_error::create(302, "identity fields must be integers", &json);
    // The library keeps non-negative parsed integers as unsigned and negative ones as signed, so
    // each kind is held against its own bound: 2147483648 fails here, while -2147483648 passes the
    // signed test below.
    if (device.is_number_unsigned() && device.template get<std::uint64_t>() >
                                           static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw Json::out_of_range::create(406, "device does not fit 32 bits", &json);
    if (!device.is_number_unsigned()) {
        const auto value = device.template get<std::int64_t>();
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            throw Json::out_of_range::create(406, "device does not fit 32 bits", &json);
    }
    // No upper check is needed: an unsigned JSON number is held in 64 bits, the width of the
    // field.
    if (!inode.is_number_unsigned())
        throw Json::out_of_range::create(406, "inode must not be negative", &json);
    identity.device = static_cast<std::int32_t>(device.template get<std::int64_t>());
    identity.inode = inode.template get<std::uint64_t>();
}

} // namespace

void to_json(nlohmann::ordered_json& json, const FileIdentity& identity) {
    json = nlohmann::ordered_json{{"device", identity.device}, {"inode", identity.inode}};
}

// This type sorts its keys, and "device" sorts before "inode", so the text matches the ordered
// form.
void to_json(nlohmann::json& json, const FileIdentity& identity) {
    json = nlohmann::json{{"device", identity.device}, {"inode", identity.inode}};
}

void from_json(const nlohmann::json& json, FileIdentity& identity) { decode(json, identity); }
void from_json(const nlohmann::ordered_json& json, FileIdentity& identity) { decode(json, identity); }

} // namespace velmora
