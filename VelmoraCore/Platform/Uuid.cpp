#include "Platform/Uuid.h"

#include <sys/random.h>
#include <uuid/uuid.h>

#include <cerrno>

#include <cctype>

namespace velmora {

Uuid Uuid::random() {
    Uuid id;
    // A version 4 UUID straight from the kernel's generator: one call, where
    // the library's own takes five (a plan makes one per item).
    std::size_t filled = 0;
    while (filled < id.m_bytes.size()) {
        const ssize_t got = ::getrandom(id.m_bytes.data() + filled, id.m_bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            uuid_generate_random(id.m_bytes.data());
            return id;
        }
        filled += static_cast<std::size_t>(got);
    }
    id.m_bytes[6] = static_cast<std::uint8_t>((id.m_bytes[6] & 0x0F) | 0x40);
    id.m_bytes[8] = static_cast<std::uint8_t>((id.m_bytes[8] & 0x3F) | 0x80);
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
