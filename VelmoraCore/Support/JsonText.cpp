/*
 * Puts a backslash before each slash; run it once, since a second pass escapes again.
 */
#include "Support/JsonText.h"

namespace velmora {

std::string escapeSlashes(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

} // namespace velmora
