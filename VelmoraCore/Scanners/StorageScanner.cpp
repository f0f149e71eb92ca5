#include "Scanners/StorageScanner.h"

#include "Scanners/ScanCallbacks.h"
#include "Files/TreeWalk.h"
#include "Platform/DatalessPolicy.h"
#include "Scanners/NameText.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace velmora {
namespace {

// One folder the walk is inside of, with what has been counted in it so far.
struct OpenFolder {
    std::string path;
    std::int64_t bytes = 0;
    std::vector<StorageItem> items;
    bool inPackage = false;
    Date modified;
};

Date wholeSeconds(const EntryStatus& status) { return Date{std::chrono::seconds{status.modifiedSeconds}}; }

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
                if (!m_open.empty() && m_open.back().path == entry->path) m_open.pop_back();
                break;
            case WalkEvent::failed: ++m_map.unreadable; break;
            }
        }
        return true;
    }

private:
    void enter(const WalkEntry& entry) {
        const bool inPackage = (!m_open.empty() && m_open.back().inPackage) ||
                               isStoragePackageExtension(lowerCaseExtension(entry.name));
        m_open.push_back(OpenFolder{entry.path, entry.status.info.allocatedBytes, {}, inPackage, wholeSeconds(entry.status)});
    }

    void count(const WalkEntry& entry) {
        if (m_open.empty()) return;
        if (m_isDataless(entry.path, entry.flags)) {
            ++m_map.skippedCloud;
            return;
        }
        const FileInfo& info = entry.status.info;
        if (info.links >= 2 && !m_hardLinks.insert(info.identity).second) return;
        OpenFolder& folder = m_open.back();
        folder.bytes += info.allocatedBytes;
        if (folder.inPackage) return;
        StorageItem item{entry.path, info.allocatedBytes, false, wholeSeconds(entry.status)};
        if (item.bytes >= StorageScanner::kLargeItemBytes) m_map.largest.push_back(item);
        folder.items.push_back(std::move(item));
    }

    void leave(const WalkEntry& entry) {
        // A skipped folder comes back up without having been entered.
        if (m_open.empty() || m_open.back().path != entry.path) return;
        OpenFolder folder = std::move(m_open.back());
        m_open.pop_back();
        OpenFolder* parent = m_open.empty() ? nullptr : &m_open.back();
        StorageItem item{folder.path, folder.bytes, !folder.inPackage, folder.modified};
        if (folder.inPackage) {
            if (folder.bytes >= StorageScanner::kLargeItemBytes && (!parent || !parent->inPackage))
                m_map.largest.push_back(item);
        } else {
            std::ranges::stable_sort(folder.items, std::ranges::greater{}, &StorageItem::bytes);
            m_map.totals.insert_or_assign(folder.path, folder.bytes);
            m_map.children.insert_or_assign(std::move(folder.path), std::move(folder.items));
        }
        if (parent) {
            parent->bytes += folder.bytes;
            if (!parent->inPackage) parent->items.push_back(std::move(item));
        }
    }

    StorageMap& m_map;
    std::unordered_set<FileIdentity>& m_hardLinks;
    const DatalessTest& m_isDataless;
    std::vector<OpenFolder> m_open;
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
