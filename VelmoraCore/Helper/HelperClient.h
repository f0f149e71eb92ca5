// HelperClient.h: the app's side of the helper protocol.
//
// Every call opens its own connection to the helper's socket, proves the
// other end genuine (PeerCheck.h), sends one request and returns the helper's
// answer unchanged. Nothing is kept between calls, so a helper that was
// restarted or replaced meanwhile is simply reached by the next call. A call
// that gets no reply throws HelperConnectionError; it sets no time limit and
// never retries (the caller decides).
#pragma once

#include "Helper/HelperMessages.h"
#include "Helper/HelperProtocol.h"
#include "System/SystemError.h"

#include <string>

namespace velmora {

class HelperClient final : public HelperProtocol {
public:
    explicit HelperClient(std::string socketPath);

    std::string version() override;
    HistoryReply history() override;
    std::optional<std::string> quarantine(const std::string& path, std::int32_t device, std::uint64_t inode,
                                          const EntryMark& mark, const std::string& reason) override;
    std::optional<std::string> restore(const std::string& id) override;
    std::optional<std::string> purge(const std::string& id) override;
    std::optional<std::string> purgeExpired() override;
    std::optional<std::string> setDaemon(const std::string& plistPath, bool enabled) override;

private:
    // One connection: the helper's reply to `request`, or nothing when the
    // request cannot be written (a text that is not UTF-8).
    [[nodiscard]] std::optional<HelperReply> call(const HelperRequest& request) const;
    // The error text of a message that answers only success or failure;
    // `unwritable` is what the helper would say of a request that cannot be written.
    [[nodiscard]] std::optional<std::string> outcome(const HelperRequest& request, const SystemError& unwritable) const;

    std::string m_socketPath;
};

// One request over one connection to the socket at `socketPath`; throws HelperConnectionError.
[[nodiscard]] HelperReply exchange(const std::string& socketPath, const std::string& request);

} // namespace velmora
