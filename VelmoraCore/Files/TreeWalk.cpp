#include "Files/TreeWalk.h"

#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"
#include "Support/PathText.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace velmora {
namespace {

std::uint32_t flagsOf(const EntryStatus& status) { return status.info.isDataless ? kDatalessFlag : 0; }

// A root given as "/" or "/a/" gains no second slash before a child's name.
std::string childPath(const std::string& parent, const std::string& name) {
    return parent.ends_with('/') ? parent + name : parent + "/" + name;
}

} // namespace

std::optional<TreeWalk> TreeWalk::start(std::string root) {
    const auto status = entryStatus(AT_FDCWD, root);
    if (!status || !status->info.isDirectory) return std::nullopt;
    std::string name = lastPathComponent(root);
    return TreeWalk(WalkEntry{WalkEvent::folder, std::move(root), std::move(name), 0, *status, flagsOf(*status)});
}

TreeWalk::TreeWalk(WalkEntry root) : m_device(root.status.info.identity.device), m_current(std::move(root)) {}

const WalkEntry* TreeWalk::report(WalkEvent event, std::string path, std::string name, int level,
                                  const EntryStatus& status) {
    m_current = WalkEntry{event, std::move(path), std::move(name), level, status, flagsOf(status)};
    m_descendPending = event == WalkEvent::folder;
    m_skipCurrent = false;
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
    while (!m_open.empty()) {
        OpenFolder& folder = m_open.back();
        if (folder.nextName == folder.names.size()) {
            WalkEntry done = std::move(folder.entry);
            m_open.pop_back();
            done.event = WalkEvent::folderDone;
            m_current = std::move(done);
            return &m_current;
        }
        std::string name = folder.names[folder.nextName++];
        std::string path = childPath(folder.entry.path, name);
        const int level = folder.entry.level + 1;
        errno = 0;
        const auto status = entryStatus(folder.fd.get(), name);
        if (!status) {
            // A name removed since the listing is simply no longer there.
            if (errno == ENOENT) continue;
            return report(WalkEvent::failed, std::move(path), std::move(name), level, EntryStatus{});
        }
        const FileInfo& info = status->info;
        if (info.isDirectory) {
            if (m_entered.contains(info.identity)) continue;
            return report(WalkEvent::folder, std::move(path), std::move(name), level, *status);
        }
        // A file bind-mounted here belongs to another file system.
        if (info.identity.device != m_device || info.isMountRoot) continue;
        return report(WalkEvent::nonFolder, std::move(path), std::move(name), level, *status);
    }
    return nullptr;
}

// Enters the folder just reported, or answers what replaces its contents.
const WalkEntry* TreeWalk::descend() {
    const FileInfo& info = m_current.status.info;
    const bool isStart = m_current.level == 0;
    const bool otherFileSystem = !isStart && (info.identity.device != m_device || info.isMountRoot);
    if (m_skipCurrent || otherFileSystem || !m_entered.insert(info.identity).second) {
        m_current.event = WalkEvent::folderDone;
        return &m_current;
    }
    if (m_current.level >= kMaxWalkDepth) {
        m_current.event = WalkEvent::unreadableFolder;
        return &m_current;
    }
    UniqueFd fd = isStart ? openDirectory(m_current.path) : openChildDirectory(m_open.back().fd.get(), m_current.name);
    // What was opened must be what was examined, or the tree changed in between.
    const auto opened = fd ? fileInfo(fd.get(), ".") : std::nullopt;
    auto names = opened && opened->identity == info.identity ? directoryEntries(fd.get()) : std::nullopt;
    if (!names) {
        m_current.event = WalkEvent::unreadableFolder;
        return &m_current;
    }
    m_open.push_back(OpenFolder{std::move(fd), std::move(m_current), std::move(*names), 0});
    return nullptr;
}

} // namespace velmora
