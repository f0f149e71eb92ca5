// Delegate.h: admits the app's connections and serves each on its own thread.
//
// No more connections wait on the listening socket than kConnectionCap, so
// a flood of them leaves another user only a short queue to wait in.
// For every connection taken from the listening socket, in this order:
//   - past kConnectionCap connections being held, it is closed at once;
//   - a user (by the credentials the kernel recorded) already holding
//     kClientShare connections has this one closed at once, so one user
//     cannot take every place from the others;
//   - otherwise it gets a thread, and the accepting goes on at once. The
//     thread closes it uncounted when the peer is neither root nor in the
//     helper's group, and, as a filter after that, when the peer does not
//     run the installed app (PeerCheck.h); for the app, a helper whose
//     executable was replaced ends at once without answering (the app's
//     retry then reaches the new one). These checks take the user and group
//     databases and the process table, so they never hold up the taking of
//     other users' connections: one user connecting as fast as it can keeps
//     only its own share busy. Its whole request must have arrived within
//     the request deadline from its acceptance, however the peer paces its
//     bytes, and its whole reply must be taken within the same span from
//     when it is ready; else the connection is closed.
// A connection counts in the Lifetime from its request's first byte until
// its reply is written, so silent connections never keep the helper from
// ending when idle, and the helper never ends for idleness while a request
// is in flight (one that begins as it ends is closed unanswered). Each
// connection carries one request and gets one reply. A request that is too
// long or does not decode is closed without a reply. After each reply, what
// the request freed is handed back to the system (MemoryTrim.h).
#pragma once

#include "Lifetime.h"
#include "Helper/HelperProtocol.h"
#include "Platform/UnixSocket.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace velmora {

class Delegate {
public:
    // The app sends its request as soon as it has connected, so a few
    // seconds are plenty; the cap keeps threads and descriptors far below
    // the process's limits.
    static constexpr std::size_t kConnectionCap = 64;
    // The app needs only a few connections at a time.
    static constexpr std::size_t kClientShare = kConnectionCap / 4;
    static constexpr std::chrono::milliseconds kRequestDeadline{5'000};

    // Whether the peer of a connection may be served: its user's and its program's checks.
    using PeerAdmission = std::function<bool(int connectionFd)>;

    // Root and the members of `helperGroup` running `allowedClient` are
    // admitted (PeerCheck.h); without a helper group only root is.
    Delegate(HelperProtocol& service, Lifetime& life, std::string allowedClient, std::optional<gid_t> helperGroup,
             std::chrono::milliseconds requestDeadline = kRequestDeadline);
    // The same with the peer checks given.
    Delegate(HelperProtocol& service, Lifetime& life, PeerAdmission admission,
             std::chrono::milliseconds requestDeadline = kRequestDeadline);

    // Takes connections until the listening socket fails, and answers that failure.
    [[nodiscard]] std::error_code serve(int listeningFd);

private:
    void admit(int connectionFd, SocketDeadline requestDeadline);
    // The user's and the program's checks; ends the helper for the app when it was replaced.
    [[nodiscard]] bool isAdmitted(int connectionFd) const;
    void answerOneRequest(int connectionFd, SocketDeadline requestDeadline);
    // Counts a connection against its user's share; false when the share is used up.
    bool takeShare(uid_t user);
    void releaseShare(uid_t user);

    HelperProtocol& m_service;
    Lifetime& m_life;
    const PeerAdmission m_admission;
    const std::chrono::milliseconds m_requestDeadline;
    std::atomic<std::size_t> m_held{0};  // connections with a thread of their own
    std::mutex m_sharesLock;              // guards m_shares
    std::map<uid_t, std::size_t> m_shares;  // connections held, by user
};

} // namespace velmora
