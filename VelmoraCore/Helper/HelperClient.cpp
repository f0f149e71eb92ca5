/*
 * Turns the protocol's calls into request values, has them encoded as JSON text and carries that
 * text over a fresh connection. call() is the middle step: a request that cannot be encoded ends
 * there as nothing, before a socket is opened, while connection trouble leaves exchange() as an
 * exception. Messages that answer success or failure go on through outcome(), which turns the
 * unencodable case into an error text.
 */
#include "Helper/HelperClient.h"

#include "Helper/HelperConnectionError.h"
#include "Helper/HelperFrame.h"
#include "Helper/PeerCheck.h"
#include "Platform/UnixSocket.h"
#include "Safety/Refusal.h"
#include "System/SystemError.h"

namespace velmora {

HelperReply exchange(const std::string& socketPath, const std::string& request) {
    auto connection = connectUnixSocket(socketPath);
    if (!connection) throw HelperConnectionError(connection.error());
    // Both checks precede the write, so an endpoint that fails either of them gets no byte of the
    // request.
    if (!isTrustedEndpoint(socketPath) || !isRootPeer(connection->get())) throw HelperConnectionError::notGenuine();
    if (auto error = writeFrame(connection->get(), request)) throw HelperConnectionError(error);

    auto frame = readFrame(connection->get(), kReplyLimit);
    if (!frame) {
        switch (frame.error().kind) {
        case FrameFailure::Kind::io: throw HelperConnectionError(frame.error().error);
        case FrameFailure::Kind::tooLong: throw HelperConnectionError::unreadableReply();
        // A reply cut off midway counts as no reply; its partial bytes are not decoded.
        case FrameFailure::Kind::closed:
        case FrameFailure::Kind::truncated: throw HelperConnectionError::noReply();
        }
    }
    auto reply = decodeReply(*frame);
    if (!reply) throw HelperConnectionError::unreadableReply();
    return *reply;
}

HelperClient::HelperClient(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

std::optional<HelperReply> HelperClient::call(const HelperRequest& request) const {
    const auto text = encodeRequest(request);
    if (!text) return std::nullopt;
    return exchange(m_socketPath, *text);
}

std::optional<std::string> HelperClient::outcome(const HelperRequest& request, const SystemError& unwritable) const {
    const auto reply = call(request);
    // Same wire form as an error from the helper, so the caller interprets both alike.
    if (!reply) return unwritable.wire();
    return reply->error;
}

std::string HelperClient::version() {
    const auto reply = call(VersionRequest{});
    // A readable reply without a version, such as {}, also ends here, because a plain string has
    // no room for a failure.
    if (!reply || !reply->version) throw HelperConnectionError::unreadableReply();
    return *reply->version;
}

HistoryReply HelperClient::history() {
    auto reply = call(HistoryRequest{});
    if (!reply) throw HelperConnectionError::unreadableReply();
    return HistoryReply{std::move(reply->records), std::move(reply->error)};
}

std::optional<std::string> HelperClient::quarantine(const std::string& path, std::int32_t device, std::uint64_t inode,
                                                    const EntryMark& mark, const std::string& reason) {
    // The helper's guard refuses a path that is not UTF-8 in these words too.
    return outcome(QuarantineRequest{path, device, inode, mark, reason},
                   SystemError::refused(Refusal::suspiciousPath()));
}

std::optional<std::string> HelperClient::restore(const std::string& id) {
    // An id that is not UTF-8 cannot be UUID text either, so it gets the answer the protocol gives
    // for such ids.
    return outcome(RestoreRequest{id}, SystemError::notRestorable());
}

std::optional<std::string> HelperClient::purge(const std::string& id) {
    return outcome(PurgeRequest{id}, SystemError::notRestorable());
}

std::optional<std::string> HelperClient::purgeExpired() {
    return outcome(PurgeExpiredRequest{}, SystemError::notRestorable());
}

std::optional<std::string> HelperClient::setDaemon(const std::string& plistPath, bool enabled) {
    return outcome(SetDaemonRequest{plistPath, enabled}, SystemError::refused(Refusal::suspiciousPath()));
}

} // namespace velmora
