// Version.h: the numeric comparison of dotted version texts.
//
// A version text is one or more dot-separated decimal numbers, each within
// the signed 64-bit range and not negative, with blanks and tabs allowed at
// both ends ("1.10", " 3.1\t", "1.02"). Anything else ("1.2b", "v2",
// "1..2", a line break) does not parse. Missing positions count as 0, so
// 1.2, 1.2.0 and 1.2.0.0 are equal. Pure functions; nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

struct Version {
    Version() = delete;

    // Whether `candidate` is newer than `installed`. Texts that cannot both
    // be parsed answer false when they are the same text (canonically
    // equal), and nothing otherwise: such versions cannot be compared.
    [[nodiscard]] static std::optional<bool> isNewer(std::string_view candidate, std::string_view installed);

    // The numbers of a version text, or nothing when it does not parse.
    [[nodiscard]] static std::optional<std::vector<std::int64_t>> parse(std::string_view text);
};

} // namespace velmora
