// FileIdentity.h: which item is on disk now, as (device, inode).
//
// The identity proves that the item acted on is the item that was planned.
// Inodes are reused after deletion, so it says which item is there now, not
// which item was there once. JSON form: {"device":…,"inode":…}.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <functional>

namespace velmora {

struct FileIdentity {
    std::int32_t device = 0;
    std::uint64_t inode = 0;

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Writes both keys in the order device, inode.
void to_json(nlohmann::ordered_json& json, const FileIdentity& identity);
void to_json(nlohmann::json& json, const FileIdentity& identity);
// Requires both keys with values that fit the field types; throws nlohmann::json::exception otherwise.
void from_json(const nlohmann::json& json, FileIdentity& identity);
void from_json(const nlohmann::ordered_json& json, FileIdentity& identity);

} // namespace velmora

template <>
struct std::hash<velmora::FileIdentity> {
    std::size_t operator()(const velmora::FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.inode) ^ (std::hash<std::int32_t>{}(id.device) * 0x9E3779B97F4A7C15ull);
    }
};
