// Measure.h: how much disk a file or folder tree takes.
//
// measure() sizes by allocated bytes, counts each hard-linked file once,
// measures a symbolic link as itself and never enters another device or
// mount below its start (bind mounts keep the device number). Folders are
// walked by the one tree walk (TreeWalk), at any depth. It never fails: what
// cannot be read is counted, not thrown.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct Measurement {
    std::int64_t bytes = 0;  // allocated bytes of every counted entry, folders included
    long files = 0;          // counted entries that are not folders
    long skippedCloud = 0;   // cloud-only entries met, neither sized nor entered
    long unreadable = 0;     // folders whose listing failed; a missing root counts 1

    friend bool operator==(const Measurement&, const Measurement&) = default;
};

[[nodiscard]] Measurement measure(const std::string& path);

} // namespace velmora
