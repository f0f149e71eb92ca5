#include "Platform/UncachedRead.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// cachestat(2), Linux 6.5; glibc 2.36 has neither the wrapper nor the number,
// which is the same on every architecture.
constexpr long kCachestatCall = 451;
struct CachestatRange {
    std::uint64_t offset;
    std::uint64_t length;
};
struct Cachestat {
    std::uint64_t cached;
    std::uint64_t dirty;
    std::uint64_t writeback;
    std::uint64_t evicted;
    std::uint64_t recentlyEvicted;
};
std::atomic<bool> cachestatMissing{false};

// preadv2's flag for a read that leaves the page cache as it found it (Linux
// 6.14; glibc 2.36 does not name it). A kernel without it, or a file system
// that does not take it, answers EOPNOTSUPP.
constexpr int kDontCache = 0x00000080;
// The device of the file system that last refused uncached reads.
std::atomic<dev_t> refusingDevice{static_cast<dev_t>(-1)};

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

enum class Residency { all, none, mixed };

// One call answers for the common cases, a file wholly cached or wholly not;
// a kernel without cachestat, or a range partly cached, is asked page by page.
Residency countedResidency(int fd, off_t first, std::size_t pages) {
    if (cachestatMissing.load(std::memory_order_relaxed)) return Residency::mixed;
    CachestatRange range{static_cast<std::uint64_t>(first), pages * pageSize()};
    Cachestat counts{};
    if (::syscall(kCachestatCall, fd, &range, &counts, 0) != 0) {
        if (errno == ENOSYS) cachestatMissing.store(true, std::memory_order_relaxed);
        return Residency::mixed;
    }
    if (counts.cached == pages) return Residency::all;
    return counts.cached == 0 ? Residency::none : Residency::mixed;
}

// O_NOATIME where the kernel lets us: it refuses it on files of others.
UniqueFd openReadOnly(int folderFd, const std::string& name) {
    UniqueFd fd{::openat(folderFd, name.c_str(), kReadFlags | O_NOATIME)};
    if (!fd && errno == EPERM) fd = UniqueFd{::openat(folderFd, name.c_str(), kReadFlags)};
    return fd;
}

} // namespace

UniqueFd openForReading(const std::string& path) { return openReadOnly(AT_FDCWD, path); }

UniqueFd openForReading(int folderFd, const std::string& name) {
    if (name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        errno = EINVAL;
        return UniqueFd{};
    }
    return openReadOnly(folderFd, name);
}

UncachedReader::UncachedReader(int fd, const struct stat& opened)
    : m_fd(fd), m_device(opened.st_dev), m_length(static_cast<std::size_t>(std::max<off_t>(opened.st_size, 0))) {}

UncachedReader::~UncachedReader() {
    if (m_map) ::munmap(m_map, m_length);
}

ssize_t UncachedReader::read(void* buffer, std::size_t size) {
    // Readahead only fetches past this read when the file goes on past it.
    if (!m_readaheadOff && m_offset + static_cast<off_t>(size) < static_cast<off_t>(m_length)) {
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
        m_readaheadOff = true;
    }
    if (refusingDevice.load(std::memory_order_relaxed) != m_device) {
        iovec part{buffer, size};
        const ssize_t count = ::preadv2(m_fd, &part, 1, m_offset, kDontCache);
        if (count >= 0) {
            m_offset += count;
            return count;
        }
        if (errno != EOPNOTSUPP) return count;
        refusingDevice.store(m_device, std::memory_order_relaxed);
    }
    return readAndDropNewPages(buffer, size);
}

ssize_t UncachedReader::readAndDropNewPages(void* buffer, std::size_t size) {
    const auto page = static_cast<off_t>(pageSize());
    const off_t first = m_offset - m_offset % page;
    // Only pages inside the length the file had when opened are asked about;
    // pages past it count as cached, so they are never dropped: we never drop
    // what we cannot prove we brought in. So the read that finds the end asks
    // nothing: the part of its page before the end was the earlier read's.
    const auto known = static_cast<off_t>(m_length);
    const off_t askedEnd = std::min<off_t>(m_offset + static_cast<off_t>(size), known);
    const std::size_t pages =
        m_offset < known && askedEnd > first ? static_cast<std::size_t>((askedEnd - first + page - 1) / page) : 0;

    Residency residency = pages == 0 ? Residency::all : countedResidency(m_fd, first, pages);
    std::vector<unsigned char> before;
    if (residency == Residency::mixed) {
        // Mapping a file does not fault its pages in, so asking costs no I/O.
        // The mapping is made once for all reads; when it cannot be made, every
        // page counts as cached.
        if (!m_mapTried) {
            m_mapTried = true;
            void* map = ::mmap(nullptr, m_length, PROT_READ, MAP_SHARED, m_fd, 0);
            m_map = map == MAP_FAILED ? nullptr : map;
        }
        before.assign(pages, 1);
        if (!m_map || ::mincore(static_cast<char*>(m_map) + first, pages * pageSize(), before.data()) != 0)
            residency = Residency::all;
    }

    const ssize_t count = ::pread(m_fd, buffer, size, m_offset);
    if (count <= 0) return count;
    const int savedErrno = errno;
    const off_t end = m_offset + count;
    m_offset = end;
    if (residency == Residency::all) return count;

    const off_t coveredEnd = std::min(end, first + static_cast<off_t>(pages) * page);
    // Ranges end on a page boundary: the kernel keeps a partly named last page.
    if (residency == Residency::none) {
        const off_t pagesEnd = first + (coveredEnd - first + page - 1) / page * page;
        if (pagesEnd > first) ::posix_fadvise(m_fd, first, pagesEnd - first, POSIX_FADV_DONTNEED);
        errno = savedErrno;
        return count;
    }
    // Drop the runs of pages that were absent before the read and that the read covered.
    std::size_t index = 0;
    for (off_t at = first; at < coveredEnd; at += page, ++index) {
        if ((before[index] & 1) != 0) continue;
        off_t runEnd = at + page;
        while (runEnd < coveredEnd && (before[index + 1] & 1) == 0) {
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
