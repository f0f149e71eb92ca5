// UnixSocket.h: local stream sockets, the transport between the app and the helper.
//
// Every descriptor made here is close-on-exec, and nothing here raises
// SIGPIPE: writes to a peer that went away fail with EPIPE instead. Failures
// come back as the errno of the failed call; an interrupted call is repeated.
#pragma once

#include "Platform/UniqueFd.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// Who is at the other end of a connected socket, as the kernel recorded it
// when the connection was made.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Binds a new socket at `path` (which must not exist yet), gives the socket
// file `mode` and starts listening.
[[nodiscard]] std::expected<UniqueFd, std::error_code> listenUnixSocket(const std::string& path, mode_t mode);
// The same, with the socket file given to `group` before anyone can connect.
[[nodiscard]] std::expected<UniqueFd, std::error_code> listenUnixSocket(const std::string& path, mode_t mode,
                                                                        gid_t group);
[[nodiscard]] std::expected<UniqueFd, std::error_code> connectUnixSocket(const std::string& path);
// Lets at most `length` connections wait on a listening socket to be taken.
[[nodiscard]] std::error_code limitPendingConnections(int listeningFd, int length);
// Waits for the next connection on a listening socket.
[[nodiscard]] std::expected<UniqueFd, std::error_code> acceptConnection(int listeningFd);
// Waits until a connection is pending on a listening socket, without taking it.
[[nodiscard]] std::error_code waitForPendingConnection(int listeningFd);
// Takes every connection that is pending now and closes it at once.
void refusePendingConnections(int listeningFd);

// True when `fd` is a socket in the listening state (fstat and SO_ACCEPTCONN).
[[nodiscard]] bool isListeningSocket(int fd);
[[nodiscard]] std::optional<PeerCredentials> peerCredentials(int connectedFd);

[[nodiscard]] std::error_code sendAll(int fd, std::string_view bytes);
// Reads up to `size` bytes; 0 means the peer closed its end.
[[nodiscard]] std::expected<std::size_t, std::error_code> receiveSome(int fd, char* buffer, std::size_t size);

// The same with one deadline for the whole transfer, however the peer paces
// its bytes: once it has passed, they fail with ETIMEDOUT.
using SocketDeadline = std::chrono::steady_clock::time_point;
[[nodiscard]] std::error_code sendAllBefore(int fd, std::string_view bytes, SocketDeadline deadline);
[[nodiscard]] std::expected<std::size_t, std::error_code> receiveSomeBefore(int fd, char* buffer, std::size_t size,
                                                                            SocketDeadline deadline);
// Waits until the peer has sent something or closed its end; ETIMEDOUT when the deadline came first.
[[nodiscard]] std::error_code waitForPeer(int fd, SocketDeadline deadline);

[[nodiscard]] std::error_code setCloseOnExec(int fd);
// A process that writes to sockets ignores SIGPIPE as a whole, so no library
// call on any thread can end it by writing to a closed peer.
void ignoreBrokenPipe();

} // namespace velmora
