// HelperMessages.h: the JSON forms of the helper's requests and replies.
//
// A request names its message and carries the message's arguments:
//   {"message":"version"}                  {"message":"history"}
//   {"message":"quarantine","path":…,"device":…,"inode":…,"born":…,"generation":…,"reason":…}
//   {"message":"restore","id":…}           {"message":"purge","id":…}
//   {"message":"purgeExpired"}             {"message":"setDaemon","path":…,"enabled":…}
// A reply holds what the message answers, each field only when present:
//   "version" (text), "records" (the history's JSON array, as text) and
//   "error" (text); an empty object is a success without a value.
// A quarantine's "born" (nanoseconds since 1970) and "generation" (0 to
// 2^32 - 1) are the mark the app saw, each left out when the mark lacks it;
// a request of an app that sent no mark decodes with an empty one, which no
// entry that can be set aside bears.
// Decoding is strict about the fields a message needs (type and range), and
// about the mark's where present, and ignores others; anything else decodes
// to nothing.
#pragma once

#include "Safety/EntryMark.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

struct VersionRequest {
    friend bool operator==(const VersionRequest&, const VersionRequest&) = default;
};
struct HistoryRequest {
    friend bool operator==(const HistoryRequest&, const HistoryRequest&) = default;
};
struct QuarantineRequest {
    std::string path;
    std::int32_t device = 0;
    std::uint64_t inode = 0;
    EntryMark mark;
    std::string reason;
    friend bool operator==(const QuarantineRequest&, const QuarantineRequest&) = default;
};
struct RestoreRequest {
    std::string id;
    friend bool operator==(const RestoreRequest&, const RestoreRequest&) = default;
};
struct PurgeRequest {
    std::string id;
    friend bool operator==(const PurgeRequest&, const PurgeRequest&) = default;
};
struct PurgeExpiredRequest {
    friend bool operator==(const PurgeExpiredRequest&, const PurgeExpiredRequest&) = default;
};
struct SetDaemonRequest {
    std::string path;
    bool enabled = false;
    friend bool operator==(const SetDaemonRequest&, const SetDaemonRequest&) = default;
};

using HelperRequest = std::variant<VersionRequest, HistoryRequest, QuarantineRequest, RestoreRequest, PurgeRequest,
                                   PurgeExpiredRequest, SetDaemonRequest>;

struct HelperReply {
    std::optional<std::string> version;
    std::optional<std::string> records;
    std::optional<std::string> error;
    friend bool operator==(const HelperReply&, const HelperReply&) = default;
};

// Nothing when a text of the request is not valid UTF-8: it could not cross
// unchanged, and a changed path must never reach the helper.
[[nodiscard]] std::optional<std::string> encodeRequest(const HelperRequest& request);
[[nodiscard]] std::optional<HelperRequest> decodeRequest(std::string_view json);

// Invalid UTF-8 in a reply text is repaired: replies are shown, never acted on.
[[nodiscard]] std::string encodeReply(const HelperReply& reply);
[[nodiscard]] std::optional<HelperReply> decodeReply(std::string_view json);

} // namespace velmora
