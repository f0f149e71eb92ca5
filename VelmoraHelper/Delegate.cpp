#include "Delegate.h"

#include "Helper/HelperDispatch.h"
#include "Helper/HelperFrame.h"
#include "Helper/HelperMessages.h"
#include "Helper/PeerCheck.h"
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
    explicit CountedRequest(Lifetime& life) : m_life(life) { m_life.connectionOpened(); }
    ~CountedRequest() { m_life.connectionClosed(); }
    CountedRequest(const CountedRequest&) = delete;
    CountedRequest& operator=(const CountedRequest&) = delete;

private:
    Lifetime& m_life;
};

} // namespace

Delegate::Delegate(HelperProtocol& service, Lifetime& life, std::string allowedClient,
                   std::optional<gid_t> helperGroup, std::chrono::milliseconds requestDeadline)
    : m_service(service),
      m_life(life),
      m_allowedClient(std::move(allowedClient)),
      m_helperGroup(helperGroup),
      m_requestDeadline(requestDeadline) {}

std::error_code Delegate::serve(int listeningFd) {
    for (;;) {
        auto connection = acceptConnection(listeningFd);
        if (connection) {
            admit(connection->release());
            continue;
        }
        if (!isTransient(connection.error())) return connection.error();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void Delegate::admit(int connectionFd) {
    UniqueFd connection{connectionFd};
    // Only this thread adds to m_held, so the count cannot pass the cap.
    if (m_held.load() >= kConnectionCap) return;
    // Whoever is refused neither counts nor ends the helper. The user is the
    // boundary; the program is a filter on top, since a process can connect
    // and then exec the app.
    if (!isHelperUser(connection.get(), m_helperGroup)) return;
    if (!isAllowedClient(connection.get(), m_allowedClient)) return;
    // The journal's appends are on disk and reconcile() settles any step cut
    // short, so ending without unwinding is safe even while another thread
    // is inside the store; running destructors under it would not be.
    if (m_life.executableChanged()) ::_exit(0);
    if (setWaitLimit(connection.get(), m_requestDeadline)) return;

    ++m_held;
    const int fd = connection.release();
    try {
        std::thread([this, fd] {
            UniqueFd own{fd};
            try {
                answerOneRequest(own.get());
            } catch (...) {
                // No reply: the app sees the connection fail, as for a helper that crashed.
            }
            own.reset();
            --m_held;
        }).detach();
    } catch (const std::system_error&) {
        // No thread for it: the connection closes unanswered.
        ::close(fd);
        --m_held;
    }
}

void Delegate::answerOneRequest(int connectionFd) {
    const auto frame = readFrame(connectionFd, kRequestLimit);
    if (!frame) return;
    const CountedRequest counted(m_life);
    const auto request = decodeRequest(*frame);
    if (!request) return;
    // The app may have gone meanwhile; nobody is left to tell.
    (void)writeFrame(connectionFd, encodeReply(answer(m_service, *request)));
}

} // namespace velmora
