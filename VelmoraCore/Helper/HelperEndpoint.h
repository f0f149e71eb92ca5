// HelperEndpoint.h: where the app reaches the helper.
//
// The helper's listening socket. Its holder (systemd's socket unit or
// HelperLauncher) creates it, root-owned in a root-owned folder, with mode
// 0660 in the helper's group, and starts the helper on the first connection.
// The install step makes the group and puts the installing user in it; only
// root and the group's members may use the helper.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace velmora {

inline constexpr std::string_view kHelperSocketPath = "/run/com.sorvanto.app.helper.socket";
inline constexpr std::string_view kHelperGroup = "sorvanto";
inline constexpr mode_t kHelperSocketMode = 0660;

// The descriptor on which the holder hands the helper that socket: the first
// one after standard input, output and error, as socket activation does.
inline constexpr int kInheritedSocket = 3;

} // namespace velmora
