#include "Platform/FolderNames.h"

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace velmora {
namespace {

// What glibc's readdir asks for at once: a folder of a few hundred names
// arrives in one call, and one more reports the end.
constexpr std::size_t kChunkBytes = 32 * 1024;

// The records are read field by field, never through a cast pointer: the
// buffer holds plain bytes.
unsigned short recordLength(const char* record) {
    unsigned short length = 0;
    std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
    return length;
}

const char* recordName(const char* record) { return record + offsetof(struct dirent64, d_name); }

} // namespace

bool FolderNames::read(int directoryFd, Chunk& chunk) {
    m_records.clear();
    m_next = 0;
    if (chunk.size() < kChunkBytes) chunk.resize(kChunkBytes);
    for (;;) {
        const ssize_t got = ::getdents64(directoryFd, chunk.data(), chunk.size());
        if (got < 0) {
            m_records.clear();
            return false;
        }
        if (got == 0) return true;
        m_records.insert(m_records.end(), chunk.data(), chunk.data() + got);
    }
}

std::string_view FolderNames::next() {
    while (m_next < m_records.size()) {
        const char* record = m_records.data() + m_next;
        m_next += recordLength(record);
        const std::string_view name = recordName(record);
        if (name != "." && name != "..") return name;
    }
    return {};
}

} // namespace velmora
