// HelperDispatch.h: the helper's side of the protocol, from request to reply.
//
// answer() calls the one message of `service` that the request names, with
// its arguments, and puts the answer into the reply. It adds nothing of its
// own: what the service answers is what the app receives.
#pragma once

#include "Helper/HelperMessages.h"
#include "Helper/HelperProtocol.h"

namespace velmora {

[[nodiscard]] HelperReply answer(HelperProtocol& service, const HelperRequest& request);

} // namespace velmora
