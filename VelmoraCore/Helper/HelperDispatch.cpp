/*
 * Picks the service call by the type held in the request variant and puts its answer into the
 * reply fields that belong to that message.
 */
#include "Helper/HelperDispatch.h"

#include "Support/Overloaded.h"

namespace velmora {
namespace {

// An empty error leaves all three fields empty, which is how success is reported.
HelperReply errorReply(std::optional<std::string> error) { return HelperReply{{}, {}, std::move(error)}; }

} // namespace

HelperReply answer(HelperProtocol& service, const HelperRequest& request) {
    // The visitor needs a handler for every alternative, so a request type added to HelperRequest
    // without one here does not compile.
    return std::visit(
        Overloaded{
            [&](const VersionRequest&) { return HelperReply{service.version(), {}, {}}; },
            [&](const HistoryRequest&) {
                // Named first because its two fields are moved out separately.
                HistoryReply history = service.history();
                return HelperReply{{}, std::move(history.records), std::move(history.error)};
            },
            [&](const QuarantineRequest& r) {
                return errorReply(service.quarantine(r.path, r.device, r.inode, r.mark, r.reason));
            },
            [&](const RestoreRequest& r) { return errorReply(service.restore(r.id)); },
            [&](const PurgeRequest& r) { return errorReply(service.purge(r.id)); },
            [&](const PurgeExpiredRequest&) { return errorReply(service.purgeExpired()); },
            [&](const SetDaemonRequest& r) { return errorReply(service.setDaemon(r.path, r.enabled)); },
        },
        request);
}

} // namespace velmora
