#include "Delegate.h"

#include "Helper/HelperDispatch.h"
#include "Helper/HelperFrame.h"
#include "Helper/HelperMessages.h"
#include "Helper/PeerCheck.h"
#include "Platform/MemoryTrim.h"
#include "Platform/UniqueFd.h"
#include "Platform/UnixSocket.h"

#include <unistd.h>

#include <cerrno>
#include <thread>

namespace velmora {
namespace {

// Failures that pass when other connections end; anything else means the
// listening socket itself is gone.
bool isTransient(std::error_code error) {
    switch (error.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EPROTO:
    case EPERM: return true;
    default: return false;
    }
}

// Counts a request in the Lifetime while it is being answered, whatever way the answer ends.
class CountedRequest {
public:
    explicit CountedRequest(Lifetime& life) : m_life(life), m_counted(m_life.connectionOpened()) {}
    ~CountedRequest() {
        if (m_counted) m_life.connectionClosed();
    }
    CountedRequest(const CountedRequest&) = delete;
    CountedRequest& operator=(const CountedRequest&) = delete;

    // False when the helper is ending: the request must go unanswered.
    explicit operator bool() const { return m_counted; }

private:
    Lifetime& m_life;
    const bool m_counted;
};

} // namespace

Delegate::Delegate(HelperProtocol& service, Lifetime& life, std::string allowedClient,
                   std::optional<gid_t> helperGroup, std::chrono::milliseconds requestDeadline)
    : Delegate(service, life,
               [allowedClient = std::move(allowedClient), helperGroup](int connectionFd) {
                   // The user is the boundary; the program is a filter on top,
                   // since a process can connect and then exec the app.
                   return isHelperUser(connectionFd, helperGroup) && isAllowedClient(connectionFd, allowedClient);
               },
               requestDeadline) {}

Delegate::Delegate(HelperProtocol& service, Lifetime& life, PeerAdmission admission,
                   std::chrono::milliseconds requestDeadline)
    : m_service(service), m_life(life), m_admission(std::move(admission)), m_requestDeadline(requestDeadline) {}

std::error_code Delegate::serve(int listeningFd) {
    // A connection waits behind every one queued before it and, while the
    // queue is full, races everyone else for each place that frees: in a
    // queue as long as the system allows, one user connecting as fast as it
    // can holds everybody else for seconds. Whoever holds the socket chose
    // its length; a queue no longer than the places lets anyone in within a
    // few dozen takes. Should it fail, the socket serves as it is.
    (void)limitPendingConnections(listeningFd, static_cast<int>(kConnectionCap));
    for (;;) {
        auto connection = acceptConnection(listeningFd);
        if (connection) {
            admit(connection->release(), std::chrono::steady_clock::now() + m_requestDeadline);
            continue;
        }
        if (!isTransient(connection.error())) return connection.error();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void Delegate::admit(int connectionFd, SocketDeadline requestDeadline) {
    UniqueFd connection{connectionFd};
    // Only this thread adds to m_held, so the count cannot pass the cap.
    if (m_held.load() >= kConnectionCap) return;
    // The share is counted from the credentials alone, which cost one call:
    // the user's checks run on the connection's own thread, so a member
    // opening connections as fast as it can keeps only its own share busy
    // while everyone else's connections are still taken at once.
    const auto peer = peerCredentials(connection.get());
    if (!peer || !takeShare(peer->uid)) return;

    ++m_held;
    const int fd = connection.release();
    const uid_t user = peer->uid;
    try {
        std::thread([this, fd, user, requestDeadline] {
            UniqueFd own{fd};
            try {
                if (isAdmitted(own.get())) answerOneRequest(own.get(), requestDeadline);
            } catch (...) {
                // No reply: the app sees the connection fail, as for a helper that crashed.
            }
            own.reset();
            releaseShare(user);
            --m_held;
        }).detach();
    } catch (const std::system_error&) {
        // No thread for it: the connection closes unanswered.
        ::close(fd);
        releaseShare(user);
        --m_held;
    }
}

bool Delegate::isAdmitted(int connectionFd) const {
    // Whoever is refused is closed and never counts in the Lifetime, nor
    // ends the helper.
    if (!m_admission(connectionFd)) return false;
    // The journal's appends are on disk and reconcile() settles any step cut
    // short, so ending without unwinding is safe even while another thread
    // is inside the store; running destructors under it would not be.
    if (m_life.executableChanged()) ::_exit(0);
    return true;
}

bool Delegate::takeShare(uid_t user) {
    std::lock_guard lock(m_sharesLock);
    std::size_t& held = m_shares[user];
    if (held >= kClientShare) return false;
    ++held;
    return true;
}

void Delegate::releaseShare(uid_t user) {
    std::lock_guard lock(m_sharesLock);
    if (--m_shares[user] == 0) m_shares.erase(user);
}

void Delegate::answerOneRequest(int connectionFd, SocketDeadline requestDeadline) {
    // Until its first byte, a connection is no request and keeps nothing alive.
    if (waitForPeer(connectionFd, requestDeadline)) return;
    const CountedRequest counted(m_life);
    if (!counted) return;
    const auto frame = readFrame(connectionFd, kRequestLimit, requestDeadline);
    if (!frame) return;
    const auto request = decodeRequest(*frame);
    if (!request) return;
    std::string reply = encodeReply(answer(m_service, *request));
    // The app may have gone meanwhile, or not read; nobody is left to tell.
    (void)writeFrame(connectionFd, reply, std::chrono::steady_clock::now() + m_requestDeadline);
    // A request may have parsed a large list or built a long history; what
    // it freed would otherwise stay with this thread's arena for good.
    reply = {};
    returnFreeMemory();
}

} // namespace velmora
