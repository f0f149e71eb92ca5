// Service.h: the helper protocol served from the system store.
//
// Every message calls the store and answers in the protocol's forms: nothing
// on success; on failure a SystemError's wire() text, or the user's sentence
// of any other error (a journal that cannot be written, for example). The
// history is the store's records in their history form; if it cannot be
// read, the answer is the failure's sentence. An operation id that is no
// UUID fails as notRestorable. Memory running out (the helper runs under a
// limit) is a SystemError of its own sentence, never the library's text.
// The service keeps no state of its own; the
// store serialises the operations of all connections.
#pragma once

#include "Helper/HelperProtocol.h"
#include "System/SystemStore.h"

namespace velmora {

class Service final : public HelperProtocol {
public:
    explicit Service(SystemStore& store) : m_store(store) {}

    std::string version() override;
    HistoryReply history() override;
    std::optional<std::string> quarantine(const std::string& path, std::int32_t device, std::uint64_t inode,
                                          const EntryMark& mark, const std::string& reason) override;
    std::optional<std::string> restore(const std::string& id) override;
    std::optional<std::string> purge(const std::string& id) override;
    std::optional<std::string> purgeExpired() override;
    std::optional<std::string> setDaemon(const std::string& plistPath, bool enabled) override;

private:
    SystemStore& m_store;
};

} // namespace velmora
