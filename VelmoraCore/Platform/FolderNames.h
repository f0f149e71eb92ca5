// FolderNames.h: the names in one open folder, read straight from the kernel.
//
// read() lists a freshly opened folder descriptor through a chunk buffer
// that the caller shares among its reads, and keeps the names in a buffer
// of its own that is reused by its next read: a walk holding one FolderNames
// per level lists folder after folder without allocating or copying names
// one by one, and a deep chain of small folders costs little memory per
// level. Names come in the kernel's order, "." and ".." left out, each a
// view whose text is followed by a NUL byte. The descriptor is neither
// closed nor duplicated; its position ends at the end of the listing.
// Nothing throws.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora {

class FolderNames {
public:
    // What the kernel writes into; its contents matter only during read().
    using Chunk = std::vector<char>;

    // Every name from the descriptor's position on; false, with errno as the
    // kernel set it and no names held, when the listing fails.
    [[nodiscard]] bool read(int directoryFd, Chunk& chunk);
    // The next name, or an empty view once every name was given.
    [[nodiscard]] std::string_view next();

private:
    std::vector<char> m_records;  // the kernel's records as it wrote them
    std::size_t m_next = 0;
};

} // namespace velmora
