// AppProcess.h: which of the user's processes run from inside an application bundle.
//
// Before a bundle is uninstalled, or files a running application owns are
// cleaned, the pages ask which processes run from inside it, which one is
// its main program, and end the others (its helpers). Only the current
// user's processes are ever listed or signalled, and the only signal sent
// is SIGTERM. Nothing here keeps state or throws; the process table may
// change between any two calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct AppProcess {
    std::int32_t pid = 0;
    // The executable's absolute path as the kernel reports it.
    std::string path;

    [[nodiscard]] std::string name() const;

    friend bool operator==(const AppProcess&, const AppProcess&) = default;
};

// The current user's processes (never identifiers 0 and 1) whose executable
// lies inside the folder or is the folder itself, in the kernel's listing
// order. The folder is compared by its canonical path when it can be
// resolved, else by the given text.
[[nodiscard]] std::vector<AppProcess> processes(const std::string& folder);

// True when the process runs the bundle's main executable: directly in
// Contents/MacOS and named as CFBundleExecutable says; any program there
// when the Info.plist cannot tell.
[[nodiscard]] bool isMainProgram(const AppProcess& process, const std::string& bundle);

// Sends SIGTERM to each listed process that is not the main program and
// still runs the same executable inside the bundle. Waits for nothing; the
// caller polls processes().
void terminateHelpers(const std::vector<AppProcess>& helpers, const std::string& bundle);

} // namespace velmora
