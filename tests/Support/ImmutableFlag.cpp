/*
 * Sets the immutable attribute through a briefly opened descriptor, and clears it on destruction
 * only if the constructor's own attempt succeeded.
 */
#include "Support/ImmutableFlag.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora::test {
namespace {

bool changeImmutable(const std::string& path, bool set) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int flags = 0;
    bool changed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (changed) {
        // Changes one bit in the flags just read, so that the file's other attributes survive the
        // write.
        flags = set ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        changed = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return changed;
}

} // namespace

ImmutableFlag::ImmutableFlag(const std::string& path) : m_path(path), m_set(changeImmutable(path, true)) {}

ImmutableFlag::~ImmutableFlag() {
    if (m_set) changeImmutable(m_path, false);
}

} // namespace velmora::test
