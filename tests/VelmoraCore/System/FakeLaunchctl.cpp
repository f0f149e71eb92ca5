/*
 * Plays launchctl in memory, so tests can switch daemons without touching the system. The returned
 * runner records a call, then answers by its verb from the object's public fields, which a test
 * may change between calls.
 */
#include "VelmoraCore/System/FakeLaunchctl.h"

namespace velmora::test {

ProcessRunner FakeLaunchctl::runner() {
    // The lambda holds a pointer to this object, so the object must outlive the runner and all
    // copies of it.
    return [this](const std::string& executable, const std::vector<std::string>& arguments) -> RunResult {
        if (executable != "/bin/launchctl" || arguments.empty()) return {-1, "unexpected program"};
        calls.push_back(arguments);
        const std::string& verb = arguments[0];
        if (verb == "print-disabled") {
            if (listingFails) return {113, "Unrecognized target specifier.\n"};
            std::string output = "disabled services = {\n";
            for (const std::string& label : disabled) output += "\t\"" + label + "\" => disabled\n";
            return {0, output + "}\n"};
        }
        if (verb == "enable" || verb == "disable") {
            // A scripted failure returns before the set changes, as a switch that did not happen.
            if (switchResult.status != 0) return switchResult;
            // "system/com.example.d" loses its first seven characters and leaves the bare label
            // that the listing prints.
            const std::string label = arguments.at(1).substr(std::string("system/").size());
            if (obeys && verb == "enable") disabled.erase(label);
            if (obeys && verb == "disable") disabled.insert(label);
            return switchResult;
        }
        if (verb == "bootout" && duringBootout) duringBootout();
        return {0, ""};
    };
}

} // namespace velmora::test
