// LaunchdJob.h: what the login-item catalogue and our launchctl read from
// one launchd property list.
//
// Values of the wrong type read as absent, and a file that cannot be read
// or parsed (or whose top level is not a dictionary) reads as empty, so a
// damaged agent never stops the listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct LaunchdJob {
    std::optional<std::string> label;   // "Label" when it is text
    std::optional<std::string> program; // "Program" when it is text
    std::vector<std::string> arguments; // "ProgramArguments" when it is an array of texts
    bool keepsRunning = false;          // "KeepAlive" true, or a dictionary of conditions
    bool runsAtLogin = false;           // "RunAtLoad" true
    // "AbandonProcessGroup" true: what the program starts is no longer the
    // job's, and does not end with it.
    bool abandonsProcessGroup = false;
    // "ExitTimeOut" when it is a whole number: the seconds between the
    // request to end the job and its kill.
    std::optional<std::int64_t> exitTimeOut;

    // "Program", else the first argument, else empty.
    [[nodiscard]] std::string executable() const;
};

// Follows a symbolic link to the file, as launchd does.
[[nodiscard]] LaunchdJob readLaunchdJob(const std::string& path);

} // namespace velmora
