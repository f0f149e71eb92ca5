/*
 * Answers four yes-or-no questions about a socket: three start from the credentials of a connected
 * peer, one from the path the socket lies at. A lookup that yields nothing counts as a refusal, so
 * callers cannot tell an unreadable system from a peer that failed. The checks share no state and
 * do not call one another; a caller that needs both user and program, or both path and peer, must
 * ask both.
 */
#include "Helper/PeerCheck.h"

#include "Platform/FileOwnership.h"
#include "Platform/ProcessExecutable.h"
#include "Platform/UnixSocket.h"
#include "Platform/UserGroups.h"
#include "Support/PathText.h"

namespace velmora {

bool isHelperUser(int connectedFd, std::optional<gid_t> helperGroup) {
    const auto peer = peerCredentials(connectedFd);
    if (!peer) return false;
    if (peer->uid == 0) return true;
    // Root was admitted above, so a missing group shuts out ordinary users only.
    if (!helperGroup) return false;
    return peer->gid == *helperGroup || userInGroup(peer->uid, *helperGroup);
}

bool isAllowedClient(int connectedFd, const std::string& allowedExecutable) {
    const auto peer = peerCredentials(connectedFd);
    if (!peer) return false;
    const auto running = processExecutableFile(peer->pid);
    const auto installed = ownership(allowedExecutable);
    if (!running || !installed) return false;
    return running->identity == installed->identity && running->isRegularFile() && running->isRootControlled();
}

bool isTrustedEndpoint(const std::string& socketPath) {
    // A relative path would start at the working directory, whose parents this walk never
    // examines.
    if (!socketPath.starts_with('/')) return false;
    const std::vector<std::string> components = pathComponents(socketPath);
    if (components.empty()) return false;

    // "/" and then each folder on the way, examined without following links.
    std::string folder;
    // For "/run/x/sock" the passes examine "/", "/run" and "/run/x"; the last one leaves `folder`
    // holding the whole path, which is then checked as a socket.
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto status = entryOwnership(folder.empty() ? "/" : folder);
        if (!status || !status->isDirectory() || !status->isRootControlled()) return false;
        if (components[i] == "." || components[i] == "..") return false;
        folder += "/" + components[i];
    }
    // Clients must be able to write to the socket to connect, so only its owner counts.
    const auto socket = entryOwnership(folder);
    return socket && socket->isSocket() && socket->owner == 0;
}

bool isRootPeer(int connectedFd) {
    const auto peer = peerCredentials(connectedFd);
    return peer && peer->uid == 0;
}

} // namespace velmora
