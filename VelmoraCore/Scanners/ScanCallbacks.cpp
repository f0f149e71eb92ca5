/*
 * Each function hands back a reference, either to the caller's own callback or to a function-local
 * static made on first use. Nothing is copied, so a callback passed in must outlive the use of the
 * reference.
 */
#include "Scanners/ScanCallbacks.h"

#include <cstdint>
#include <string>

namespace velmora {

const std::function<bool()>& orNeverCancelled(const std::function<bool()>& cancelled) {
    static const std::function<bool()> never = [] { return false; };
    return cancelled ? cancelled : never;
}

const std::function<void(int, int)>& orNoProgress(const std::function<void(int, int)>& progress) {
    static const std::function<void(int, int)> silent = [](int, int) {};
    return progress ? progress : silent;
}

const DatalessTest& orFlaggedDataless(const DatalessTest& isDataless) {
    static const DatalessTest flagged = [](const std::string&, std::uint32_t flags) {
        return (flags & kDatalessFlag) != 0;
    };
    return isDataless ? isDataless : flagged;
}

} // namespace velmora
