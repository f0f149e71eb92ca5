#include "System/LaunchDaemons.h"

#include "Startup/LaunchctlOutput.h"

namespace velmora {

std::set<std::string> disabledSystemLabels(const ProcessRunner& run) {
    const RunResult result = run(std::string(kLaunchctl), {"print-disabled", "system"});
    if (result.status != 0) return {};
    return disabledLabels(result.output);
}

} // namespace velmora
