#include "Platform/UncachedRead.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace velmora {
namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// One flag per page of [start, start + length): whether it is in the page
// cache now. Mapping a file does not fault its pages in, so asking costs no
// I/O. When the file cannot be mapped, every page counts as resident and
// nothing will be dropped: we never drop what we cannot prove we brought in.
std::vector<unsigned char> residency(int fd, off_t start, std::size_t length) {
    const std::size_t pages = (length + pageSize() - 1) / pageSize();
    std::vector<unsigned char> resident(pages, 1);
    if (length == 0) return resident;
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED) return resident;
    if (::mincore(map, length, resident.data()) != 0) std::fill(resident.begin(), resident.end(), 1);
    ::munmap(map, length);
    return resident;
}

} // namespace

UniqueFd openForReading(const std::string& path) {
    UniqueFd fd{::open(path.c_str(), kReadFlags | O_NOATIME)};
    if (!fd && errno == EPERM) fd = UniqueFd{::open(path.c_str(), kReadFlags)};
    return fd;
}

UncachedReader::UncachedReader(int fd) : m_fd(fd) { ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM); }

ssize_t UncachedReader::read(void* buffer, std::size_t size) {
    const auto page = static_cast<off_t>(pageSize());
    const off_t first = m_offset - m_offset % page;
    const std::size_t span = static_cast<std::size_t>(m_offset - first) + size;
    const std::vector<unsigned char> before = residency(m_fd, first, span);

    const ssize_t count = ::pread(m_fd, buffer, size, m_offset);
    if (count <= 0) return count;
    const int savedErrno = errno;
    const off_t end = m_offset + count;
    m_offset = end;

    // Drop the runs of pages that were absent before the read and that the read covered.
    std::size_t index = 0;
    for (off_t at = first; at < end; at += page, ++index) {
        if (index >= before.size() || (before[index] & 1) != 0) continue;
        off_t runEnd = at + page;
        while (runEnd < end && index + 1 < before.size() && (before[index + 1] & 1) == 0) {
            runEnd += page;
            ++index;
        }
        ::posix_fadvise(m_fd, at, runEnd - at, POSIX_FADV_DONTNEED);
        at = runEnd - page;
    }
    errno = savedErrno;
    return count;
}

} // namespace velmora
