// UnmarkedMounts.h: file systems that keep no mark of an entry, mounted
// without a loop device, for tests that must meet an entry nothing can know.
//
// Neither ramfs nor a FUSE mount (bindfs) gives a birth time or answers
// FS_IOC_GETVERSION, so every entry on them is one that could never be told
// from a newcomer later. Call these inside test::inMountNamespace() only, so
// the machine's own mounts never change; root only, callers skip otherwise.
#pragma once

#include <string>

namespace velmora::test {

// A fresh ramfs at `target`; an empty text, or the failure.
[[nodiscard]] std::string mountRamfs(const std::string& target);

// `source` again at `target` through bindfs; an empty text, or the failure.
// The bindfs daemon lives on after the body, so the body ends with unmountFuse().
[[nodiscard]] std::string mountBindfs(const std::string& source, const std::string& target);
void unmountFuse(const std::string& target);

// Whether this machine has what a FUSE mount needs: /dev/fuse and bindfs.
[[nodiscard]] bool bindfsAvailable();

} // namespace velmora::test
