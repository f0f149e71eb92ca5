// PeerCheck.h: each side's proof that the other end of a connection is genuine.
//
// The helper admits a client in two steps. First the user: the credentials
// the kernel recorded when the peer connected, which no exec can shed, must
// be root's or a member's of the helper's group (the connection's own group,
// or the user's groups in the user and group databases). Then, as a filter
// only, the program: the process that connected must run the installed app,
// the very file at the app's path (device and inode), owned by root and
// writable by nobody else. A process can connect, fork and exec the app, so
// the program alone proves nothing about who is asking.
// The app talks only to a helper whose socket root placed where only root
// could have (the socket root-owned, whatever its group and mode, every
// folder above it root-owned and writable by root alone, no symbolic link on
// the way) and whose process runs as root.
// The checks read the system and never change it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace velmora {

// Root, or a member of `helperGroup`; without a group, root alone.
[[nodiscard]] bool isHelperUser(int connectedFd, std::optional<gid_t> helperGroup);
[[nodiscard]] bool isAllowedClient(int connectedFd, const std::string& allowedExecutable);

[[nodiscard]] bool isTrustedEndpoint(const std::string& socketPath);
[[nodiscard]] bool isRootPeer(int connectedFd);

} // namespace velmora
