// LaunchDaemons.h: what launchd reports as switched off in its system domain.
//
// disabledSystemLabels() asks "launchctl print-disabled system" through the
// given runner and keeps no state. A failing tool gives the empty set, so a
// caller that expects a label to be disabled treats that as not confirmed.
#pragma once

#include "Platform/ProcessRunner.h"
#include "Startup/LaunchctlOutput.h"

#include <set>
#include <string>
#include <string_view>

namespace velmora {

// The labels listed as disabled ("=> disabled" or "=> true").
[[nodiscard]] std::set<std::string> disabledSystemLabels(const ProcessRunner& run);

} // namespace velmora
