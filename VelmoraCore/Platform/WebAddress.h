// WebAddress.h: the test that a text is a web address the system may fetch.
//
// Only secure addresses count: the text must read as a URL (libcurl's
// parser, which refuses blanks and control characters), its scheme as
// written must be exactly "https" and it must name a host. Nothing here
// touches the network.
#pragma once

#include <string_view>

namespace velmora {

[[nodiscard]] bool isHttpsAddress(std::string_view text);

} // namespace velmora
