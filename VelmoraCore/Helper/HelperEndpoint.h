// HelperEndpoint.h: where the app reaches the helper.
//
// The helper's listening socket. Its holder (systemd's socket unit or
// HelperLauncher) creates it, root-owned in a root-owned folder, and starts
// the helper on the first connection.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr std::string_view kHelperSocketPath = "/run/com.sorvanto.app.helper.socket";

} // namespace velmora
