// HelperProtocol.h: the seven messages between the app and the privileged helper.
//
// The helper serves this interface and the app's client calls it through the
// helper's socket, one request per connection. Each message answers its
// reply directly. For messages 3 to 7 the answer is empty on success; on
// failure it is a SystemError's wire() text or, for any other failure, a plain
// sentence, and the app turns it into the user's sentence with
// SystemError::explanation(fromWire). An operation id that is no UUID text
// fails as notRestorable.
#pragma once

#include "Safety/EntryMark.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// The reply to history(): exactly one of the two is present.
struct HistoryReply {
    // A JSON array of the helper's journal records, latest of every operation
    // first, dates as seconds since 1 January 2001, slashes escaped.
    std::optional<std::string> records;
    // The failure's sentence.
    std::optional<std::string> error;

    friend bool operator==(const HistoryReply&, const HistoryReply&) = default;
};

class HelperProtocol {
public:
    virtual ~HelperProtocol() = default;

    // HelperIdentity::version of the helper's build; any other text means another helper.
    virtual std::string version() = 0;
    virtual HistoryReply history() = 0;
    // Moves the item into the helper's quarantine if it still is (device,
    // inode) and bears the mark the caller saw (Safety/EntryMark.h).
    virtual std::optional<std::string> quarantine(const std::string& path, std::int32_t device, std::uint64_t inode,
                                                  const EntryMark& mark, const std::string& reason) = 0;
    // Puts back the item of the operation whose id is given as UUID text.
    virtual std::optional<std::string> restore(const std::string& id) = 0;
    // Deletes that operation's stored item for good.
    virtual std::optional<std::string> purge(const std::string& id) = 0;
    // Deletes every stored item older than 30 days.
    virtual std::optional<std::string> purgeExpired() = 0;
    // Enables or disables the launch daemon of the property list at the path.
    virtual std::optional<std::string> setDaemon(const std::string& plistPath, bool enabled) = 0;
};

} // namespace velmora
