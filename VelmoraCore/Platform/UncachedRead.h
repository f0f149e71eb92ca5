// UncachedRead.h: reading a file without leaving behind what the read cached.
//
// openForReading() opens a path for reading without following a final
// symbolic link, without waiting on a FIFO and without touching the access
// time where the kernel lets us (it refuses O_NOATIME on files of others, and
// then we open without it). UncachedReader reads an open file from its start
// and afterwards drops from the page cache only the pages its own reads
// brought in; pages that were cached before stay cached, so hashing many
// large files does not evict what others use. Where the file system takes
// uncached reads (RWF_DONTCACHE, Linux 6.14) the kernel does exactly that
// within the read itself, so a read costs one call. Elsewhere, which pages
// were cached is asked before each read: cachestat where the kernel has it,
// else mincore on one mapping of the file made for the reader's life; a file
// system that refused uncached reads is not asked again until another one
// does. Nothing here follows a link below the path or throws.
#pragma once

#include "Platform/UniqueFd.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC; an empty descriptor on failure, errno set.
[[nodiscard]] UniqueFd openForReading(const std::string& path);
// The same for `name` inside the open folder `folderFd`: one component, so
// no link is followed on the way either; a name holding "/" or a NUL byte
// is refused with EINVAL.
[[nodiscard]] UniqueFd openForReading(int folderFd, const std::string& name);

class UncachedReader {
public:
    // `opened` is the descriptor's status when it was opened: its size is the
    // length residency is asked of, its device tells whether the file system
    // takes uncached reads. Before the first read that leaves some of that length
    // unread, readahead is turned off for the descriptor, so the kernel
    // fetches only what is read; a file read whole by one read needs no such
    // call, and the read that finds the end asks nothing.
    UncachedReader(int fd, const struct stat& opened);
    ~UncachedReader();
    UncachedReader(const UncachedReader&) = delete;
    UncachedReader& operator=(const UncachedReader&) = delete;

    // Reads up to `size` bytes at the current offset and advances it; the count,
    // 0 at the end of the file, or -1 with errno set, as read() answers.
    [[nodiscard]] ssize_t read(void* buffer, std::size_t size);

private:
    void dropNewPages(off_t first, off_t end, const unsigned char* before, std::size_t pages);

    [[nodiscard]] ssize_t readAndDropNewPages(void* buffer, std::size_t size);

    int m_fd;
    dev_t m_device;
    std::size_t m_length;
    off_t m_offset = 0;
    void* m_map = nullptr;  // the file mapped once, only to ask mincore
    bool m_mapTried = false;
    bool m_readaheadOff = false;
};

} // namespace velmora
