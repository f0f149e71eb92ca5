// RunningApp.h: a running regular application with its memory footprint.
//
// A snapshot identified by its process identifier. The executable is kept
// so that quitting it reaches the same program even if the process ended
// and its identifier was reused meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct RunningApp {
    std::int32_t pid = 0;
    std::string name;        // the application's name
    std::int64_t bytes = 0;  // its memory footprint
    std::string executable;  // what the process ran when it was listed

    [[nodiscard]] std::int32_t id() const { return pid; }
};

} // namespace velmora
