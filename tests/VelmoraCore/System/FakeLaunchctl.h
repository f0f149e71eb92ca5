// FakeLaunchctl.h: a process runner that plays /bin/launchctl for the store's tests.
//
// It records every call, keeps the set that "print-disabled system" lists
// and, when it obeys, lets "enable" and "disable" change that set. A test can
// script the switch's result, fail the listing, or act during a bootout.
#pragma once

#include "Platform/ProcessRunner.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace velmora::test {

class FakeLaunchctl {
public:
    std::vector<std::vector<std::string>> calls;
    std::set<std::string> disabled;
    bool obeys = true;
    RunResult switchResult{0, ""};
    bool listingFails = false;
    std::function<void()> duringBootout;

    [[nodiscard]] ProcessRunner runner();
};

} // namespace velmora::test
