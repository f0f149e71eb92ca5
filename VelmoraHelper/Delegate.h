// Delegate.h: admits the app's connections and serves each on its own thread.
//
// For every connection taken from the listening socket: a peer that is not
// the installed app is closed uncounted; for the app, a helper whose
// executable was replaced ends at once without answering (the app's retry
// then reaches the new one); an admitted connection is counted in the
// Lifetime until it is done. Each connection carries one request and gets one reply. A request
// that is too long or does not decode is closed without a reply.
#pragma once

#include "Lifetime.h"
#include "Helper/HelperProtocol.h"

#include <string>
#include <system_error>

namespace velmora {

class Delegate {
public:
    Delegate(HelperProtocol& service, Lifetime& life, std::string allowedClient);

    // Takes connections until the listening socket fails, and answers that failure.
    [[nodiscard]] std::error_code serve(int listeningFd);

private:
    void admit(int connectionFd);

    HelperProtocol& m_service;
    Lifetime& m_life;
    const std::string m_allowedClient;
};

} // namespace velmora
