#include "Files/TreeWalk.h"

#include "Files/DirectoryTree.h"
#include "Support/PathText.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace velmora {
namespace {

// Folders this near the start keep their descriptors for the whole walk; the
// rest of the budget is a window over the innermost levels.
constexpr std::size_t kKeptLevels = kWalkDescriptors / 2;

std::uint32_t flagsOf(const EntryStatus& status) { return status.info.isDataless ? kDatalessFlag : 0; }

bool outOfDescriptors() { return errno == EMFILE || errno == ENFILE; }

// The folder `name` inside `parentFd` if it is still the folder that was
// examined; empty otherwise, with errno telling why the open failed. The
// descriptor itself is examined: no second lookup of a name per folder.
UniqueFd openExamined(int parentFd, const std::string& name, const FileIdentity& identity) {
    errno = 0;
    UniqueFd folder = openChildDirectory(parentFd, name);
    if (!folder) return folder;
    const auto opened = openedIdentity(folder.get());
    if (!opened || *opened != identity) return UniqueFd{};
    return folder;
}

} // namespace

std::optional<TreeWalk> TreeWalk::start(std::string root) {
    const auto status = entryStatus(AT_FDCWD, root);
    if (!status || !status->info.isDirectory) return std::nullopt;
    std::string name = lastPathComponent(root);
    return TreeWalk(WalkEntry{WalkEvent::folder, std::move(root), std::move(name), 0, *status, flagsOf(*status)});
}

TreeWalk::TreeWalk(WalkEntry root)
    : m_device(root.status.info.identity.device), m_current(std::move(root)), m_rootName(m_current.name) {}

// Every entry reuses the one path and name text: most entries are files, and
// their parent's path is already in place.
const WalkEntry* TreeWalk::report(WalkEvent event, const OpenFolder& parent, const EntryStatus& status) {
    m_current.event = event;
    m_current.path.resize(parent.pathLength);
    // A start given as "/" or "/a/" gains no second slash before a child's name.
    if (!m_current.path.ends_with('/')) m_current.path += '/';
    m_current.path += m_current.name;
    m_current.level = static_cast<int>(m_depth);
    m_current.status = status;
    m_current.flags = flagsOf(status);
    m_descendPending = event == WalkEvent::folder;
    m_skipCurrent = false;
    return &m_current;
}

const WalkEntry* TreeWalk::leaveInnermost(WalkEvent event) {
    OpenFolder& folder = m_open[m_depth - 1];
    if (folder.fd) {
        folder.fd.reset();
        --m_descriptors;
    }
    folder.lost = false;
    --m_depth;
    m_current.event = event;
    m_current.path.resize(folder.pathLength);
    if (m_depth == 0)
        m_current.name = m_rootName;
    else
        m_current.name.assign(m_current.path, folder.nameStart);
    m_current.level = static_cast<int>(m_depth);
    m_current.status = folder.status;
    m_current.flags = flagsOf(folder.status);
    return &m_current;
}

const WalkEntry* TreeWalk::next() {
    if (!m_started) {
        m_started = true;
        m_descendPending = true;
        m_skipCurrent = false;
        return &m_current;
    }
    if (m_descendPending) {
        m_descendPending = false;
        if (const WalkEntry* entry = descend()) return entry;
    }
    while (m_depth > 0) {
        OpenFolder& folder = m_open[m_depth - 1];
        const std::string_view name = folder.names.next();
        if (name.empty()) return leaveInnermost(WalkEvent::folderDone);
        // The rest of a folder that is no longer the one examined cannot be read.
        if (!folder.fd && !reopen(m_depth - 1)) return leaveInnermost(WalkEvent::unreadableFolder);
        m_current.name.assign(name);
        errno = 0;
        const auto status = entryStatus(folder.fd.get(), m_current.name);
        if (!status) {
            // A name removed since the listing is simply no longer there.
            if (errno == ENOENT) continue;
            return report(WalkEvent::failed, folder, EntryStatus{});
        }
        const FileInfo& info = status->info;
        if (info.isDirectory) {
            if (m_entered.contains(info.identity)) continue;
            return report(WalkEvent::folder, folder, *status);
        }
        // A file bind-mounted here belongs to another file system.
        if (info.identity.device != m_device || info.isMountRoot) continue;
        return report(WalkEvent::nonFolder, folder, *status);
    }
    return nullptr;
}

// Enters the folder just reported, or answers what replaces its contents.
const WalkEntry* TreeWalk::descend() {
    const FileInfo& info = m_current.status.info;
    const bool isStart = m_depth == 0;
    const bool otherFileSystem = !isStart && (info.identity.device != m_device || info.isMountRoot);
    if (m_skipCurrent || otherFileSystem || !m_entered.insert(info.identity).second) {
        m_current.event = WalkEvent::folderDone;
        return &m_current;
    }
    const auto parent = isStart ? std::nullopt : std::optional(m_depth - 1);
    UniqueFd fd = openExaminedOrRelease(parent, isStart ? m_current.path : m_current.name, info.identity);
    if (m_open.size() == m_depth) m_open.emplace_back();
    OpenFolder& folder = m_open[m_depth];
    if (!fd || !folder.names.read(fd.get(), m_chunk)) {
        m_current.event = WalkEvent::unreadableFolder;
        return &m_current;
    }
    folder.fd = std::move(fd);
    folder.status = m_current.status;
    folder.pathLength = m_current.path.size();
    folder.nameStart = folder.pathLength - m_current.name.size();
    ++m_depth;
    ++m_descriptors;
    keepWithinBudget();
    return nullptr;
}

// `name` is the start's path when there is no parent.
UniqueFd TreeWalk::openExaminedOrRelease(std::optional<std::size_t> parent, const std::string& name,
                                         const FileIdentity& identity) {
    if (!parent) return openExamined(AT_FDCWD, name, identity);
    UniqueFd folder = openExamined(m_open[*parent].fd.get(), name, identity);
    if (!folder && outOfDescriptors() && releaseDescriptors(*parent))
        folder = openExamined(m_open[*parent].fd.get(), name, identity);
    return folder;
}

// Opens the closed levels down to `level` again, each from its parent and
// each checked against what was recorded on the way down. The start is
// never closed, so the chain always begins at an open folder.
bool TreeWalk::reopen(std::size_t level) {
    std::size_t from = level;
    while (from > 0 && !m_open[from - 1].fd) --from;
    if (from == 0) return false;
    for (std::size_t i = from; i <= level; ++i) {
        OpenFolder& folder = m_open[i];
        const std::string name = m_current.path.substr(folder.nameStart, folder.pathLength - folder.nameStart);
        UniqueFd fd = folder.lost ? UniqueFd{} : openExaminedOrRelease(i - 1, name, folder.status.info.identity);
        if (!fd) {
            for (std::size_t j = i; j <= level; ++j) m_open[j].lost = true;
            return false;
        }
        folder.fd = std::move(fd);
        ++m_descriptors;
        keepWithinBudget();
    }
    return true;
}

// Closes the shallowest descriptors below the kept levels until the walk is
// within its budget; the innermost folder always keeps its own.
void TreeWalk::keepWithinBudget() {
    for (std::size_t i = kKeptLevels; m_descriptors > kWalkDescriptors && i + 1 < m_depth; ++i) {
        if (!m_open[i].fd) continue;
        m_open[i].fd.reset();
        --m_descriptors;
    }
}

// Closes every descriptor but the start's and the one at `keep`; false when
// there was none to close.
bool TreeWalk::releaseDescriptors(std::size_t keep) {
    bool released = false;
    for (std::size_t i = 1; i < m_depth; ++i) {
        if (i == keep || !m_open[i].fd) continue;
        m_open[i].fd.reset();
        --m_descriptors;
        released = true;
    }
    return released;
}

} // namespace velmora
