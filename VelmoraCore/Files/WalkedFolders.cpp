#include "Files/WalkedFolders.h"

#include "Files/DirectoryTree.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace velmora {

WalkedFolders::Index WalkedFolders::addStart(UniqueFd fd, std::string path) {
    const auto index = static_cast<Index>(m_folders.size());
    m_folders.push_back(Folder{index, std::move(path), std::move(fd)});
    return index;
}

WalkedFolders::Index WalkedFolders::add(Index parent, std::string name) {
    m_folders.push_back(Folder{parent, std::move(name), UniqueFd{}});
    return static_cast<Index>(m_folders.size() - 1);
}

std::string WalkedFolders::path(Index folder) const {
    std::vector<Index> way;
    for (Index at = folder; m_folders[at].parent != at; at = m_folders[at].parent) way.push_back(at);
    Index start = way.empty() ? folder : m_folders[way.back()].parent;
    std::string text = m_folders[start].name;
    for (auto at = way.rbegin(); at != way.rend(); ++at) {
        // A start given as "/" gains no second slash, as in the walk's own paths.
        if (!text.ends_with('/')) text += '/';
        text += m_folders[*at].name;
    }
    return text;
}

int WalkedFolders::descriptor(std::size_t level) const {
    return level == 0 ? m_folders[m_levels[0].folder].startFd.get() : m_levels[level].fd.get();
}

// Closes every level's descriptor but the start's and the one at `keep`;
// false when there was none to close.
bool WalkedFolders::releaseAllBut(std::size_t keep) {
    bool released = false;
    for (std::size_t level = 1; level < m_levels.size(); ++level) {
        if (level == keep || !m_levels[level].fd) continue;
        m_levels[level].fd.reset();
        released = true;
    }
    return released;
}

int WalkedFolders::open(Index folder) {
    m_wanted.clear();
    Index at = folder;
    for (; m_folders[at].parent != at; at = m_folders[at].parent) m_wanted.push_back(at);
    m_wanted.push_back(at);
    std::ranges::reverse(m_wanted);

    // Keep the levels shared with the folder reached last.
    std::size_t shared = 0;
    while (shared < m_levels.size() && shared < m_wanted.size() && m_levels[shared].folder == m_wanted[shared]) ++shared;
    m_levels.resize(shared);
    if (m_levels.empty()) m_levels.push_back(Level{m_wanted[0], UniqueFd{}});

    // Go down from the innermost shared level that holds a descriptor.
    std::size_t from = m_levels.size() - 1;
    while (from > 0 && !m_levels[from].fd) --from;
    for (std::size_t level = from + 1; level < m_wanted.size(); ++level) {
        const Folder& wanted = m_folders[m_wanted[level]];
        UniqueFd fd = openChildDirectory(descriptor(level - 1), wanted.name);
        if (!fd && (errno == EMFILE || errno == ENFILE) && releaseAllBut(level - 1))
            fd = openChildDirectory(descriptor(level - 1), wanted.name);
        if (!fd) {
            m_levels.resize(level);
            return -1;
        }
        if (level < m_levels.size())
            m_levels[level].fd = std::move(fd);
        else
            m_levels.push_back(Level{m_wanted[level], std::move(fd)});
        // Past the kept levels only the innermost keeps its descriptor.
        if (level - 1 > kKeptLevels) m_levels[level - 1].fd.reset();
    }
    return descriptor(m_wanted.size() - 1);
}

} // namespace velmora
