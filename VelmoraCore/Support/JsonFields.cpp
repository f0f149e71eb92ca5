/*
 * Hands out the stored string by pointer, without a copy; changing or destroying that value ends
 * the pointer's use.
 */
#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

namespace velmora {

const std::string* textField(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

} // namespace velmora
