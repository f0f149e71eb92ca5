// LaunchctlOutput.h: the two listings of launchctl (Platform/LaunchctlStandIn.h)
// the login-item catalogue and the system domain read.
//
// Pure readers of the tools' text; lines of any other shape are skipped, so
// headings and unknown states never count.
#pragma once

#include "Platform/LaunchctlStandIn.h"

#include <set>
#include <string>
#include <string_view>

namespace velmora {

// From `launchctl print-disabled gui/<uid>`: the labels whose state reads
// disabled (or true, as older systems write it), from lines such as
//     "com.example.agent" => disabled
[[nodiscard]] std::set<std::string> disabledLabels(std::string_view output);

// From `launchctl list`: the labels that have a process, from lines of
// three tab-separated columns whose first, the process identifier, is a
// decimal integer ("-" means no process).
[[nodiscard]] std::set<std::string> runningLabels(std::string_view output);

} // namespace velmora
