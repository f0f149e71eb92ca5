#include "Platform/Uuid.h"

#include <sys/random.h>
#include <uuid/uuid.h>

#include <array>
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
    // Exactly the 36-character form uuid_parse() accepts, in either case, read
    // here: uuid_parse() wants a C string and reads its groups with strtoul,
    // and the journal's readers parse one id a line.
    if (text.size() != 36) return std::nullopt;
    static constexpr auto kNibbles = [] {
        std::array<std::int8_t, 256> nibbles{};
        nibbles.fill(-1);
        for (int i = 0; i < 10; ++i) nibbles['0' + i] = static_cast<std::int8_t>(i);
        for (int i = 0; i < 6; ++i) {
            nibbles['a' + i] = static_cast<std::int8_t>(10 + i);
            nibbles['A' + i] = static_cast<std::int8_t>(10 + i);
        }
        return nibbles;
    }();
    Uuid id;
    std::size_t at = 0;
    for (std::uint8_t& byte : id.m_bytes) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (text[at] != '-') return std::nullopt;
            ++at;
        }
        const int high = kNibbles[static_cast<unsigned char>(text[at])];
        const int low = kNibbles[static_cast<unsigned char>(text[at + 1])];
        if (high < 0 || low < 0) return std::nullopt;
        byte = static_cast<std::uint8_t>(high * 16 + low);
        at += 2;
    }
    return id;
}

std::string Uuid::text() const {
    char buffer[37];
    uuid_unparse_upper(m_bytes.data(), buffer);
    return std::string(buffer, 36);
}

} // namespace velmora
