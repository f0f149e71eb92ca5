// XPCSystemService.h: the helper client over the helper's socket.
//
// Every attempt opens a new checked connection (HelperClient.h's exchange():
// the socket must be root's, the peer root), sends one request and turns the
// reply into a value or a ServiceError. Attempts block on the socket without
// a time limit, so they run on a thread pool of their own: a helper that
// never answers holds one of its threads, never the window or the scans.
// After a failed connection an operation waits 2 seconds, on a clock that
// counts suspend, and tries once more; the second outcome is final. A
// failure the helper reported is never repeated. Nothing is kept between calls.
#pragma once

#include "Helper/HelperMessages.h"
#include "Services/SystemService.h"

#include <chrono>
#include <functional>
#include <string>

namespace velmora {

class XPCSystemService final : public SystemService {
public:
    // Blocks the worker thread between the two attempts; tests record it.
    using Wait = std::function<void(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds kRetryDelay{2000};

    explicit XPCSystemService(std::string socketPath, Wait wait = sleepBetweenAttempts);
    XPCSystemService();

    QCoro::Task<ServiceResult<std::string>> version() override;
    QCoro::Task<ServiceResult<std::vector<LogRecord>>> history() override;
    QCoro::Task<ServiceResult<void>> quarantine(std::string path, std::int32_t device, std::uint64_t inode,
                                                EntryMark mark, std::string reason) override;
    QCoro::Task<ServiceResult<void>> restore(Uuid id) override;
    QCoro::Task<ServiceResult<void>> purge(Uuid id) override;
    QCoro::Task<ServiceResult<void>> purgeExpired() override;
    QCoro::Task<ServiceResult<void>> setDaemon(std::string plistPath, bool enabled) override;

    // One attempt with a message that answers only success or failure.
    QCoro::Task<ServiceResult<void>> send(HelperRequest request);
    // The same with the retry after a failed connection.
    QCoro::Task<ServiceResult<void>> sendRetrying(HelperRequest request);

private:
    static void sleepBetweenAttempts(std::chrono::milliseconds delay);

    std::string m_socketPath;
    Wait m_wait;
};

} // namespace velmora
