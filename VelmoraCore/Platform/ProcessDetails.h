// ProcessDetails.h: what /proc tells of one process: its name, its user and the memory it holds.
//
// Complements ProcessTable.h (listing, executable, signalling). Each call
// reads the files of one process below `root` (kProcRoot for the running
// system, a fixture folder in tests) and keeps no state. A process can exit
// between two reads; whatever cannot be read is an empty answer, never an
// exception.
#pragma once

#include "Platform/KernelStatistics.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct ProcessDetails {
    std::int32_t pid = 0;
    std::string name;          // the kernel's short command name, at most 15 bytes
    std::uint32_t user = 0;    // the effective user identifier
    std::int64_t footprint = 0;  // see processFootprint(); 0 where it cannot be read

    friend bool operator==(const ProcessDetails&, const ProcessDetails&) = default;
};

// The memory the process alone is charged for, in bytes: the dirty pages
// only it maps plus its share of swapped-out pages (Private_Dirty + SwapPss
// of smaps_rollup), the nearest the kernel comes to a physical footprint.
// Clean file pages, which the kernel can drop and read again, are left out.
// Nothing when the file cannot be read, as for another user's process when
// the caller is not root; 0 for a kernel thread.
[[nodiscard]] std::optional<std::int64_t> processFootprint(std::int32_t pid, const std::string& root = kProcRoot);

// Name and user from stat and status, with the footprint where it can be read.
// Nothing when the process is gone or its files make no sense.
[[nodiscard]] std::optional<ProcessDetails> processDetails(std::int32_t pid, const std::string& root = kProcRoot);

} // namespace velmora
