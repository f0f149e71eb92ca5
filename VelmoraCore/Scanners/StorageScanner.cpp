#include "Scanners/StorageScanner.h"

#include "Scanners/ScanCallbacks.h"
#include "Files/TreeWalk.h"
#include "Platform/FileTimes.h"
#include "Platform/DatalessPolicy.h"
#include "Scanners/NameText.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace velmora {
namespace {

// One folder the walk is inside of, with what has been counted in it so far.
struct OpenFolder {
    int level = 0;  // the walk's level: the folder it reports at this level on the way up is this one
    std::int64_t bytes = 0;
    std::optional<StorageMap::FolderId> folder;  // none inside a package, which gets no list
    std::vector<StorageMap::Entry> items;
    bool inPackage = false;
    Date modified;
};

Date wholeSeconds(const EntryStatus& status) { return dateOfFileTime(status.modifiedSeconds, 0); }

class StorageWalk {
public:
    StorageWalk(StorageMap& map, std::unordered_set<FileIdentity>& hardLinks, const DatalessTest& isDataless)
        : m_map(map), m_hardLinks(hardLinks), m_isDataless(isDataless) {}

    // False when `cancelled` stopped the walk.
    bool run(TreeWalk& walk, const std::function<bool()>& cancelled) {
        while (const WalkEntry* entry = walk.next()) {
            if (cancelled()) return false;
            switch (entry->event) {
            case WalkEvent::folder:
                if (m_isDataless(entry->path, entry->flags)) {
                    ++m_map.skippedCloud;
                    walk.skip();
                } else {
                    enter(*entry);
                }
                break;
            case WalkEvent::nonFolder: count(*entry); break;
            case WalkEvent::folderDone: leave(*entry); break;
            case WalkEvent::unreadableFolder:
                ++m_map.unreadable;
                // Its bytes and items are lost with it.
                if (isInnermost(*entry)) m_open[--m_depth].items.clear();
                break;
            case WalkEvent::failed: ++m_map.unreadable; break;
            }
        }
        return true;
    }

private:
    // The stack follows the walk's nesting, so the innermost open folder is
    // this entry exactly when it sits at the entry's level; a folder skipped
    // as cloud-only was never opened and comes back up one level deeper.
    bool isInnermost(const WalkEntry& entry) const { return m_depth > 0 && m_open[m_depth - 1].level == entry.level; }

    void enter(const WalkEntry& entry) {
        const OpenFolder* parent = m_depth > 0 ? &m_open[m_depth - 1] : nullptr;
        const bool inPackage =
            (parent && parent->inPackage) || isStoragePackageExtension(lowerCaseExtension(entry.name));
        std::optional<StorageMap::FolderId> folder;
        if (!inPackage) folder = parent ? m_map.addFolder(parent->folder, entry.name) : m_map.addFolder({}, entry.path);
        // Folders as deep as one finished before reuse its item list.
        if (m_open.size() == m_depth) m_open.emplace_back();
        OpenFolder& open = m_open[m_depth++];
        open.level = entry.level;
        open.bytes = entry.status.info.allocatedBytes;
        open.folder = folder;
        open.inPackage = inPackage;
        open.modified = wholeSeconds(entry.status);
    }

    void count(const WalkEntry& entry) {
        if (m_depth == 0) return;
        if (m_isDataless(entry.path, entry.flags)) {
            ++m_map.skippedCloud;
            return;
        }
        const FileInfo& info = entry.status.info;
        if (info.links >= 2 && !m_hardLinks.insert(info.identity).second) return;
        OpenFolder& folder = m_open[m_depth - 1];
        folder.bytes += info.allocatedBytes;
        if (folder.inPackage) return;
        const Date modified = wholeSeconds(entry.status);
        folder.items.push_back(m_map.entry(entry.name, info.allocatedBytes, false, modified));
        if (info.allocatedBytes >= StorageScanner::kLargeItemBytes)
            m_map.largest.push_back(StorageItem{entry.path, info.allocatedBytes, false, modified});
    }

    void leave(const WalkEntry& entry) {
        // A skipped folder comes back up without having been entered.
        if (!isInnermost(entry)) return;
        OpenFolder& folder = m_open[--m_depth];
        OpenFolder* parent = m_depth > 0 ? &m_open[m_depth - 1] : nullptr;
        if (folder.inPackage) {
            if (folder.bytes >= StorageScanner::kLargeItemBytes && (!parent || !parent->inPackage))
                m_map.largest.push_back(StorageItem{entry.path, folder.bytes, false, folder.modified});
        } else {
            m_map.list(*folder.folder, entry.path, folder.items, folder.bytes);
        }
        folder.items.clear();
        if (parent) {
            parent->bytes += folder.bytes;
            if (!parent->inPackage)
                parent->items.push_back(m_map.entry(entry.name, folder.bytes, !folder.inPackage, folder.modified));
        }
    }

    StorageMap& m_map;
    std::unordered_set<FileIdentity>& m_hardLinks;
    const DatalessTest& m_isDataless;
    // The first m_depth are open, the start first; those past it keep their
    // item lists' room for the next folders as deep.
    std::vector<OpenFolder> m_open;
    std::size_t m_depth = 0;
};

} // namespace

bool isStoragePackageExtension(std::string_view lowerCaseExtension) {
    static const std::unordered_set<std::string_view> set{
        "app",          "photoslibrary", "photolibrary", "musiclibrary", "tvlibrary",
        "imovielibrary", "fcpbundle",    "bundle",       "framework",    "logicx",
        "band",         "sparsebundle",  "backupbundle", "xcodeproj",    "rtfd"};
    return set.contains(lowerCaseExtension);
}

StorageMap StorageScanner::scan(const std::vector<std::string>& roots, const std::function<bool()>& cancelled,
                                const DatalessTest& isDataless) {
    const NoDatalessDownloads policy;
    StorageMap map;
    std::unordered_set<FileIdentity> hardLinks;  // across roots: a link in two roots counts once
    for (const std::string& root : roots) {
        auto walk = TreeWalk::start(root);
        if (!walk) continue;
        StorageWalk storage(map, hardLinks, orFlaggedDataless(isDataless));
        if (!storage.run(*walk, orNeverCancelled(cancelled))) return map;
    }
    std::ranges::stable_sort(map.largest, std::ranges::greater{}, &StorageItem::bytes);
    if (map.largest.size() > kLargestCount) map.largest.resize(kLargestCount);
    return map;
}

} // namespace velmora
