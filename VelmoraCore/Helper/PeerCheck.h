// PeerCheck.h: each side's proof that the other end of a connection is genuine.
//
// The helper admits a client only when the process that connected runs the
// installed app: the very file at the app's path (device and inode), owned by
// root and writable by nobody else, so no user can have changed it. The app
// talks only to a helper whose socket root placed where only root could have
// (the socket root-owned, every folder above it root-owned and writable by
// root alone, no symbolic link on the way) and whose process runs as root.
// The checks read the system and never change it.
#pragma once

#include <string>

namespace velmora {

[[nodiscard]] bool isAllowedClient(int connectedFd, const std::string& allowedExecutable);

[[nodiscard]] bool isTrustedEndpoint(const std::string& socketPath);
[[nodiscard]] bool isRootPeer(int connectedFd);

} // namespace velmora
