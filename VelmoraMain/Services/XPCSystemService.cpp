#include "Services/XPCSystemService.h"

#include "Helper/HelperClient.h"
#include "Helper/HelperConnectionError.h"
#include "Helper/HelperEndpoint.h"
#include "Platform/Clock.h"
#include "Safety/Refusal.h"
#include "System/SystemError.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {
namespace {

// Never destroyed: a pool's destructor waits for its threads, and a thread
// waiting on a helper that never answers would hold the app's exit forever.
QThreadPool& helperPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(32);
        return created;
    }();
    return *pool;
}

QString text(const char* source) { return QCoreApplication::translate("XPCSystemService", source); }

ServiceError fromWire(const std::string& wire) {
    return {QString::fromStdString(SystemError::explanation(wire)), false};
}

// One connection, one request, the helper's reply as it came.
ServiceResult<HelperReply> attempt(const std::string& socketPath, const HelperRequest& request) {
    const std::optional<std::string> encoded = encodeRequest(request);
    // Only a path can fail to encode (it is not UTF-8); the helper's guard
    // would refuse it in these words, so it is refused here without a connection.
    if (!encoded)
        return std::unexpected(
            ServiceError{QString::fromStdString(SystemError::refused(Refusal::suspiciousPath()).explanation()), false});
    try {
        return exchange(socketPath, *encoded);
    } catch (const HelperConnectionError& error) {
        return std::unexpected(
            ServiceError{text("Pomocník neodpovídá: %1").arg(QString::fromStdString(error.explanation())), true});
    }
}

template <typename T>
ServiceResult<T> retrying(const std::function<ServiceResult<T>()>& once, const XPCSystemService::Wait& wait) {
    ServiceResult<T> first = once();
    if (first || !first.error().connection) return first;
    wait(XPCSystemService::kRetryDelay);
    return once();
}

ServiceResult<void> outcome(const ServiceResult<HelperReply>& reply) {
    if (!reply) return std::unexpected(reply.error());
    if (reply->error) return std::unexpected(fromWire(*reply->error));
    return {};
}

ServiceResult<std::string> versionOf(const ServiceResult<HelperReply>& reply) {
    if (!reply) return std::unexpected(reply.error());
    // A reply without a version came from something that does not speak the helper's protocol.
    if (!reply->version) return std::unexpected(ServiceError{text("Pomocník neodpovídá."), false});
    return *reply->version;
}

ServiceResult<std::vector<LogRecord>> historyOf(const ServiceResult<HelperReply>& reply) {
    if (!reply) return std::unexpected(reply.error());
    if (reply->records) {
        try {
            return decodeHistoryText(*reply->records);
        } catch (const std::exception&) {
            // Unreadable records count as none; the error text, if any, says why.
        }
    }
    if (reply->error) return std::unexpected(fromWire(*reply->error));
    return std::unexpected(ServiceError{text("Historii nejde přečíst."), false});
}

} // namespace

XPCSystemService::XPCSystemService(std::string socketPath, Wait wait)
    : m_socketPath(std::move(socketPath)), m_wait(std::move(wait)) {}

XPCSystemService::XPCSystemService() : XPCSystemService(std::string(kHelperSocketPath)) {}

void XPCSystemService::sleepBetweenAttempts(std::chrono::milliseconds delay) { sleepCountingSuspend(delay); }

namespace {

// Blocking work on the helper's own pool. The future is named before it is
// awaited: g++ 12 mishandles temporaries with destructors inside a co_await
// expression and destroyed a lambda's captures twice.
template <typename T>
QCoro::Task<ServiceResult<T>> onHelperPool(std::function<ServiceResult<T>()> work) {
    QFuture<ServiceResult<T>> call = QtConcurrent::run(&helperPool(), std::move(work));
    co_return co_await call;
}

template <typename T>
QCoro::Task<ServiceResult<T>> withRetry(std::function<ServiceResult<T>()> once, XPCSystemService::Wait wait) {
    return onHelperPool<T>([once, wait] { return retrying(once, wait); });
}

} // namespace

QCoro::Task<ServiceResult<std::string>> XPCSystemService::version() {
    return withRetry<std::string>([socket = m_socketPath] { return versionOf(attempt(socket, VersionRequest{})); },
                                  m_wait);
}

QCoro::Task<ServiceResult<std::vector<LogRecord>>> XPCSystemService::history() {
    return withRetry<std::vector<LogRecord>>(
        [socket = m_socketPath] { return historyOf(attempt(socket, HistoryRequest{})); }, m_wait);
}

QCoro::Task<ServiceResult<void>> XPCSystemService::send(HelperRequest request) {
    return onHelperPool<void>([socket = m_socketPath, request] { return outcome(attempt(socket, request)); });
}

QCoro::Task<ServiceResult<void>> XPCSystemService::sendRetrying(HelperRequest request) {
    return withRetry<void>([socket = m_socketPath, request] { return outcome(attempt(socket, request)); }, m_wait);
}

QCoro::Task<ServiceResult<void>> XPCSystemService::quarantine(std::string path, std::int32_t device,
                                                              std::uint64_t inode, EntryMark mark, std::string reason) {
    return sendRetrying(QuarantineRequest{std::move(path), device, inode, mark, std::move(reason)});
}

QCoro::Task<ServiceResult<void>> XPCSystemService::restore(Uuid id) { return sendRetrying(RestoreRequest{id.text()}); }

QCoro::Task<ServiceResult<void>> XPCSystemService::purge(Uuid id) { return sendRetrying(PurgeRequest{id.text()}); }

QCoro::Task<ServiceResult<void>> XPCSystemService::purgeExpired() { return sendRetrying(PurgeExpiredRequest{}); }

QCoro::Task<ServiceResult<void>> XPCSystemService::setDaemon(std::string plistPath, bool enabled) {
    return sendRetrying(SetDaemonRequest{std::move(plistPath), enabled});
}

} // namespace velmora
