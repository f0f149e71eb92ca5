/*
 * Sets up Unix stream sockets on both sides, moves bytes over them and answers failures as error
 * codes. A path becomes a checked address before a socket exists, and UniqueFd holds each new
 * descriptor, so an early return closes it. The timed calls pair waitUntil() with a non-blocking
 * send or receive and repeat against one fixed deadline, so retries never extend the total wait.
 */
#include "Platform/UnixSocket.h"

#include "Platform/DescriptorTransfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace velmora {
namespace {

// Reads errno, so call it straight after the failed call, before anything else can change it.
std::error_code socketError() { return {errno, std::system_category()}; }

// An empty path or one holding a NUL byte also answers ENAMETOOLONG. The zeroed structure supplies
// the terminator: with Linux's 108-byte sun_path, 107 bytes is the longest path accepted.
std::expected<sockaddr_un, std::error_code> socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero; a longer one would be cut.
    if (path.empty() || path.size() >= sizeof(address.sun_path) || path.find('\0') != std::string::npos)
        return std::unexpected(std::error_code(ENAMETOOLONG, std::system_category()));
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Waits for `events` on `fd` until `deadline`; a hang-up or an error counts
// as ready, so the call that follows reports it.
std::error_code waitUntil(int fd, short events, SocketDeadline deadline) {
    for (;;) {
        // Recomputed each round, so interruptions do not lengthen the wait. Rounding up turns 0.3
        // ms left into a 1 ms poll instead of an early timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A deadline already past gives ETIMEDOUT without a poll, even when the descriptor is
        // ready.
        if (left.count() <= 0) return std::error_code(ETIMEDOUT, std::system_category());
        pollfd ready{fd, events, 0};
        // poll() takes an int, so a longer wait is cut to INT_MAX ms; its count of 0 just starts
        // another round.
        const int count = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (count > 0) return {};
        if (count < 0 && errno != EINTR) return socketError();
    }
}

std::expected<UniqueFd, std::error_code> newStreamSocket() {
    UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (!fd) return std::unexpected(socketError());
    return fd;
}

} // namespace

std::expected<UniqueFd, std::error_code> listenUnixSocket(const std::string& path, mode_t mode) {
    return listenUnixSocket(path, mode, static_cast<gid_t>(-1));
}

std::expected<UniqueFd, std::error_code> listenUnixSocket(const std::string& path, mode_t mode, gid_t group) {
    auto address = socketAddress(path);
    if (!address) return std::unexpected(address.error());
    auto fd = newStreamSocket();
    if (!fd) return fd;
    // bind() creates the socket file and fails if the path exists. Nothing is unlinked then,
    // because that file is not ours.
    if (::bind(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
        return std::unexpected(socketError());
    // The socket file is new and ours, so no one can have swapped it yet; a
    // group id of -1 leaves the group as it is. Until listen() nobody can connect.
    if (::fchownat(AT_FDCWD, path.c_str(), static_cast<uid_t>(-1), group, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::chmod(path.c_str(), mode) != 0 || ::listen(fd->get(), SOMAXCONN) != 0) {
        // Saved first, since unlink() may overwrite errno.
        const std::error_code error = socketError();
        ::unlink(path.c_str());
        return std::unexpected(error);
    }
    return fd;
}

std::expected<UniqueFd, std::error_code> connectUnixSocket(const std::string& path) {
    auto address = socketAddress(path);
    if (!address) return std::unexpected(address.error());
    auto fd = newStreamSocket();
    if (!fd) return fd;
    if (::connect(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        // An interrupted connect goes on in the background; wait for its outcome.
        if (errno != EINTR) return std::unexpected(socketError());
        pollfd ready{fd->get(), POLLOUT, 0};
        while (::poll(&ready, 1, -1) < 0)
            if (errno != EINTR) return std::unexpected(socketError());
        // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded, with 0
        // for connected.
        int result = 0;
        socklen_t length = sizeof(result);
        if (::getsockopt(fd->get(), SOL_SOCKET, SO_ERROR, &result, &length) != 0) return std::unexpected(socketError());
        if (result != 0) return std::unexpected(std::error_code(result, std::system_category()));
    }
    return fd;
}

std::error_code limitPendingConnections(int listeningFd, int length) {
    // listen() on a socket that already listens only sets its queue's length.
    if (::listen(listeningFd, length) != 0) return socketError();
    return {};
}

std::expected<UniqueFd, std::error_code> acceptConnection(int listeningFd) {
    for (;;) {
        const int fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return UniqueFd{fd};
        // A client that gave up before we took its connection is no failure of ours.
        if (errno != EINTR && errno != ECONNABORTED) return std::unexpected(socketError());
    }
}

// Leaves the connection in the queue for a later accept. An error on the descriptor also ends the
// wait with success, so the accept can still fail.
std::error_code waitForPendingConnection(int listeningFd) {
    pollfd ready{listeningFd, POLLIN, 0};
    for (;;) {
        if (::poll(&ready, 1, -1) > 0) return {};
        if (errno != EINTR) return socketError();
    }
}

// Accepts and at once closes what is queued, so those clients see the connection end instead of
// waiting. The zero timeout ends the loop when the queue is empty, where accept4() on a blocking
// socket would wait for the next client.
void refusePendingConnections(int listeningFd) {
    for (;;) {
        pollfd ready{listeningFd, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) return;
        const int fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        ::close(fd);
    }
}

bool isListeningSocket(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
    // Nonzero only after listen(); a connected or merely bound socket answers false.
    int listening = 0;
    socklen_t length = sizeof(listening);
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

// The kernel recorded these when the connection was made, so the process may have exited since and
// its pid may be in use again. A socket without a peer reports pid 0, which gives nothing.
std::optional<PeerCredentials> peerCredentials(int connectedFd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return std::nullopt;
    if (credentials.pid <= 0) return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

std::error_code sendAll(int fd, std::string_view bytes) {
    return writeAll(fd, bytes, WriteCall::sendWithoutSignal);
}

// May return fewer bytes than asked; 0 means the peer has finished sending, or that `size` was 0.
std::expected<std::size_t, std::error_code> receiveSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t received = ::recv(fd, buffer, size, 0);
        if (received >= 0) return static_cast<std::size_t>(received);
        if (errno != EINTR) return std::unexpected(socketError());
    }
}

// The deadline covers the whole text, not each piece. After an error some bytes may already have
// gone out, so sending again from the start would repeat them. Empty input succeeds without
// looking at the deadline.
std::error_code sendAllBefore(int fd, std::string_view bytes, SocketDeadline deadline) {
    while (!bytes.empty()) {
        if (const auto error = waitUntil(fd, POLLOUT, deadline)) return error;
        // MSG_DONTWAIT keeps a large send from blocking past the deadline. If 4 of 10 bytes are
        // taken, the next round waits and sends the other 6.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return socketError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

std::expected<std::size_t, std::error_code> receiveSomeBefore(int fd, char* buffer, std::size_t size,
                                                              SocketDeadline deadline) {
    for (;;) {
        if (const auto error = waitUntil(fd, POLLIN, deadline)) return std::unexpected(error);
        const ssize_t received = ::recv(fd, buffer, size, MSG_DONTWAIT);
        if (received >= 0) return static_cast<std::size_t>(received);
        // Readiness can vanish between the poll and recv(); EAGAIN then goes back to waiting.
        if (errno != EINTR && errno != EAGAIN) return std::unexpected(socketError());
    }
}

// Reads nothing, so success may mean data or a peer that has closed; the next receive tells which.
std::error_code waitForPeer(int fd, SocketDeadline deadline) { return waitUntil(fd, POLLIN, deadline); }

std::error_code setCloseOnExec(int fd) {
    // The current flags are read first so that setting this one keeps the others.
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return socketError();
    return {};
}

// Applies to the whole process and is inherited through exec; a write to a closed peer then fails
// with EPIPE instead of ending the process.
void ignoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

} // namespace velmora
