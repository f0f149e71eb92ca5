// MountNamespace.h: mounts for tests that must meet a mount inside a tree.
//
// inMountNamespace() runs its body in a forked child with a private mount
// namespace, so every mount the body makes vanishes with the child and the
// machine's own mounts never change. Root only; callers skip otherwise.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace velmora::test {

// The text the body returned, or why the child could not run it.
[[nodiscard]] std::expected<std::string, std::string> inMountNamespace(const std::function<std::string()>& body);

// Inside the body: a bind mount (same device number) or a fresh tmpfs
// (another device). Both answer an empty text or the failure.
[[nodiscard]] std::string bindMount(const std::string& source, const std::string& target);
[[nodiscard]] std::string mountTmpfs(const std::string& target);

// Outside the body: whether this machine lets root attach an image to a loop device.
[[nodiscard]] bool loopDevicesAvailable();
// Inside the body: the file system of `type` in the image file, through a
// free loop device that lets go of the image once the mount is gone.
[[nodiscard]] std::string mountImage(const std::string& image, const std::string& type, const std::string& target);

} // namespace velmora::test
