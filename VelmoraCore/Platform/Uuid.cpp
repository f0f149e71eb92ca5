#include "Platform/Uuid.h"

#include <uuid/uuid.h>

#include <cctype>

namespace velmora {

Uuid Uuid::random() {
    Uuid id;
    uuid_generate_random(id.m_bytes.data());
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // uuid_parse accepts exactly the 36-character form, in either case.
    if (text.size() != 36) return std::nullopt;
    std::string copy(text);
    Uuid id;
    if (uuid_parse(copy.c_str(), id.m_bytes.data()) != 0) return std::nullopt;
    return id;
}

std::string Uuid::text() const {
    char buffer[37];
    uuid_unparse_upper(m_bytes.data(), buffer);
    return std::string(buffer, 36);
}

} // namespace velmora
