#include "Delegate.h"

#include "Helper/HelperDispatch.h"
#include "Helper/HelperFrame.h"
#include "Helper/HelperMessages.h"
#include "Helper/PeerCheck.h"
#include "Platform/UniqueFd.h"
#include "Platform/UnixSocket.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace velmora {
namespace {

void answerOneRequest(HelperProtocol& service, int connectionFd) {
    const auto frame = readFrame(connectionFd, kRequestLimit);
    if (!frame) return;
    const auto request = decodeRequest(*frame);
    if (!request) return;
    // The app may have gone meanwhile; nobody is left to tell.
    (void)writeFrame(connectionFd, encodeReply(answer(service, *request)));
}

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

} // namespace

Delegate::Delegate(HelperProtocol& service, Lifetime& life, std::string allowedClient)
    : m_service(service), m_life(life), m_allowedClient(std::move(allowedClient)) {}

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
    // Only the app is heard at all: another program's connection neither
    // counts nor ends the helper.
    if (!isAllowedClient(connection.get(), m_allowedClient)) return;
    // The journal's appends are on disk and reconcile() settles any step cut
    // short, so ending without unwinding is safe even while another thread
    // is inside the store; running destructors under it would not be.
    if (m_life.executableChanged()) ::_exit(0);

    m_life.connectionOpened();
    const int fd = connection.release();
    try {
        std::thread([this, fd] {
            UniqueFd own{fd};
            try {
                answerOneRequest(m_service, own.get());
            } catch (...) {
                // No reply: the app sees the connection fail, as for a helper that crashed.
            }
            own.reset();
            m_life.connectionClosed();
        }).detach();
    } catch (const std::system_error&) {
        // No thread for it: the connection closes unanswered.
        ::close(fd);
        m_life.connectionClosed();
    }
}

} // namespace velmora
