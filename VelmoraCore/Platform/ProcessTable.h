// ProcessTable.h: the kernel's list of processes, read and signalled safely.
//
// Each answer is a snapshot: a process may exit, and its identifier be
// reused, at any moment. signalIfUnchanged() is the one call that acts, and
// it pins the process first so the checks and the signal reach the same one.
// Nothing here throws; what cannot be read is an empty answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Every process identifier, in the kernel's listing order.
[[nodiscard]] std::vector<std::int32_t> processIds();

// The absolute path of the process's executable. An executable that was
// replaced or removed while it runs (an application updated in place) still
// answers the path it was started from.
[[nodiscard]] std::optional<std::string> processExecutable(std::int32_t pid);

// The effective user identifier the process runs as.
[[nodiscard]] std::optional<std::uint32_t> processEffectiveUser(std::int32_t pid);
// The effective user named by the text of a process's status file (the second `Uid:` field).
[[nodiscard]] std::optional<std::uint32_t> effectiveUserFromStatus(const std::string& status);

// Where a process stands among the others: its process group and session
// (a process that leads either has its own identifier there), and whether it
// has ended but not yet been collected by its parent.
struct ProcessPlace {
    std::int32_t group = 0;
    std::int32_t session = 0;
    bool ended = false;
};

[[nodiscard]] std::optional<ProcessPlace> processPlace(std::int32_t pid);
// The place named by the text of a process's stat file.
[[nodiscard]] std::optional<ProcessPlace> processPlaceFromStat(std::string_view stat);

// Sends the signal only while the process still runs `executable` (exact
// text, as processExecutable() answers it) as effective user `user`. True
// when the signal was sent.
bool signalIfUnchanged(std::int32_t pid, const std::string& executable, std::uint32_t user, int signal);

} // namespace velmora
