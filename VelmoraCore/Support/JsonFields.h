// JsonFields.h: reading one field of a JSON object without trusting its type.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace velmora {

// The text under `key`, pointing into `object`; nothing when the key is
// missing or holds anything but a string.
[[nodiscard]] const std::string* textField(const nlohmann::json& object, const char* key);

} // namespace velmora
