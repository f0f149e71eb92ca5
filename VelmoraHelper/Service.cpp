#include "Service.h"

#include "Platform/Uuid.h"
#include "Safety/LogRecord.h"
#include "Support/Error.h"
#include "System/HelperIdentity.h"
#include "System/SystemError.h"

#include <new>

namespace velmora {
namespace {

// Under the helper's memory limit an operation may fail to allocate; the
// app shows this sentence instead of the library's name for the failure.
SystemError outOfMemory() { return SystemError::system("Pomocníkovi došla paměť, zkus to prosím znovu."); }

// Runs one store operation and turns its failure into the reply's text.
template <class Operation>
std::optional<std::string> errorText(Operation&& operation) {
    try {
        operation();
        return std::nullopt;
    } catch (const SystemError& error) {
        return error.wire();
    } catch (const std::bad_alloc&) {
        return outOfMemory().wire();
    } catch (const std::exception& error) {
        return userDescription(error);
    }
}

// restore and purge share this: an id that is no UUID is not in the store.
template <class Operation>
std::optional<std::string> withOperationId(const std::string& text, Operation&& operation) {
    const auto id = Uuid::parse(text);
    if (!id) return SystemError::notRestorable().wire();
    return errorText([&] { operation(*id); });
}

} // namespace

std::string Service::version() { return std::string(HelperIdentity::version); }

HistoryReply Service::history() {
    try {
        return HistoryReply{historyText(m_store.history()), std::nullopt};
    } catch (const std::bad_alloc&) {
        return HistoryReply{std::nullopt, outOfMemory().explanation()};
    } catch (const std::exception& error) {
        // Any failure here, a SystemError too, reaches the app as its plain sentence.
        return HistoryReply{std::nullopt, userDescription(error)};
    }
}

std::optional<std::string> Service::quarantine(const std::string& path, std::int32_t device, std::uint64_t inode,
                                               const EntryMark& mark, const std::string& reason) {
    // The new operation's id is not sent; the app learns it from the history.
    return errorText([&] { (void)m_store.quarantine(path, FileIdentity{device, inode}, mark, reason); });
}

std::optional<std::string> Service::restore(const std::string& id) {
    return withOperationId(id, [&](const Uuid& uuid) { m_store.restore(uuid); });
}

std::optional<std::string> Service::purge(const std::string& id) {
    return withOperationId(id, [&](const Uuid& uuid) { m_store.purge(uuid); });
}

std::optional<std::string> Service::purgeExpired() {
    return errorText([&] { (void)m_store.purgeExpired(); });
}

std::optional<std::string> Service::setDaemon(const std::string& plistPath, bool enabled) {
    return errorText([&] { m_store.setDaemon(plistPath, enabled); });
}

} // namespace velmora
