/*
 * Keeps the folders, their items and their totals in a compact form. Folders are numbered by their
 * place in m_folders, the items of a listed folder form one run in m_nodes, and the texts lie
 * apart in shared stores. Paths of nested folders are rebuilt through their parents, so lookups go
 * through m_slots, a hash table of folder numbers. A walk calls addFolder() and then list(), which
 * makes the folder findable; setChildren() and setTotal() work by path alone. Flags say whether a
 * folder has a list, a total or both, and remove() keeps lists and ancestors' totals in step.
 */
#include "Scanners/StorageMap.h"

#include "Support/PathText.h"

#include <algorithm>
#include <ranges>
#include <unordered_map>

namespace velmora {
namespace {

std::size_t pathHash(std::string_view path) { return std::hash<std::string_view>{}(path); }

// The walk's rule for a name below a folder: "/a" and "b" make "/a/b", but a
// folder given as "/" or "/a/" gains no second slash.
std::string joined(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!path.ends_with('/')) path += '/';
    path.append(name);
    return path;
}

// Whether `path` is joined(folder, name), without building it.
bool isJoined(std::string_view path, std::string_view folder, std::string_view name) {
    // For "/a/b" with "/a" and "b", cutting the name leaves "/a/": one character more than the
    // folder, ending in a slash and starting with "/a". The size test comes before back(), which
    // needs a text that is not empty.
    if (!path.ends_with(name)) return false;
    path.remove_suffix(name.size());
    if (folder.ends_with('/')) return path == folder;
    return path.size() == folder.size() + 1 && path.back() == '/' && path.starts_with(folder);
}

} // namespace

std::string StorageItem::name() const { return lastPathComponent(path); }

// With kLongText set, `at` is an index into m_longTexts and `size` is unused; otherwise both name
// a place in the arena. The answer is a view into the map's own storage.
std::string_view StorageMap::textOf(std::uint32_t at, std::uint16_t size, std::uint8_t flags) const {
    if (flags & kLongText) return m_longTexts[at];
    return m_names.text({at, size});
}

StorageMap::Entry StorageMap::keep(std::string_view text, std::int64_t bytes, std::uint8_t flags, Date modified) {
    Entry kept{bytes, modified.time_since_epoch().count(), 0, 0, flags};
    // A text over the arena's limit goes to m_longTexts; its nameSize stays 0, and the flag tells
    // textOf() how to read nameAt.
    if (text.size() > TextArena::kLongestText) {
        kept.nameAt = static_cast<std::uint32_t>(m_longTexts.size());
        kept.flags |= kLongText;
        m_longTexts.emplace_back(text);
    } else {
        const TextArena::Place place = m_names.add(text);
        kept.nameAt = place.at;
        kept.nameSize = place.size;
    }
    return kept;
}

// Takes a bare name: without kWholePath, itemOf() puts the folder's path in front of it.
StorageMap::Entry StorageMap::entry(std::string_view name, std::int64_t bytes, bool isFolder, Date modified) {
    return keep(name, bytes, isFolder ? kIsFolder : 0, modified);
}

// An item whose path is its folder's path and one name more keeps only the
// name; any other keeps its whole path.
StorageMap::Entry StorageMap::entryUnder(std::string_view folderPath, const StorageItem& item) {
    const std::string name = lastPathComponent(item.path);
    const std::uint8_t folder = item.isFolder ? kIsFolder : 0;
    // Under "/a", the item "/a/b" keeps "b", while "/x/y" keeps its full text. Any other spelling
    // also fails the test and is kept whole, so itemOf() gives back the path exactly as it came
    // in.
    if (!name.empty() && name != "/" && isJoined(item.path, folderPath, name))
        return keep(name, item.bytes, folder, item.modified);
    return keep(item.path, item.bytes, folder | kWholePath, item.modified);
}

std::string StorageMap::pathOf(FolderId folder) const {
    // Collects the folder and its ancestors, deepest first. For "c" in "b" in the root "/a" the
    // chain is c, b, "/a"; read backwards without the root, whose text is already a whole path, it
    // gives "/a/b/c".
    std::vector<FolderId> chain{folder};
    while (m_folders[chain.back()].parent != kNoParent) chain.push_back(m_folders[chain.back()].parent);
    const Folder& top = m_folders[chain.back()];
    std::string path(textOf(top.nameAt, top.nameSize, top.flags));
    for (const FolderId id : chain | std::views::reverse | std::views::drop(1)) {
        const Folder& below = m_folders[id];
        if (!path.ends_with('/')) path += '/';
        path.append(textOf(below.nameAt, below.nameSize, below.flags));
    }
    return path;
}

StorageItem StorageMap::itemOf(const Entry& node, std::string_view folderPath) const {
    const std::string_view text = textOf(node.nameAt, node.nameSize, node.flags);
    return StorageItem{(node.flags & kWholePath) ? std::string(text) : joined(folderPath, text), node.bytes,
                       (node.flags & kIsFolder) != 0, Date{Date::duration{node.modified}}};
}

std::optional<StorageMap::FolderId> StorageMap::find(std::string_view path) const {
    // An empty table has no mask: its size less 1 would wrap around.
    if (m_slots.empty()) return std::nullopt;
    const std::size_t hash = pathHash(path);
    // The table's size is a power of two, 16 doubled as needed, so the mask does the work of a
    // remainder.
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing that wraps at the end. It stops because index() keeps at least half of the
    // slots free.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const FolderId id = m_slots[slot];
        if (id == kFreeSlot) return std::nullopt;
        // A removed slot is passed over, as the folder sought may lie behind it. The stored hash
        // is compared first because pathOf() builds a string; the path then settles equal hashes.
        if (id != kRemovedSlot && m_folders[id].hash == hash && pathOf(id) == path) return id;
    }
}

// A folder that has only a total is known to find() but not here.
std::optional<StorageMap::FolderId> StorageMap::findListed(std::string_view path) const {
    const auto found = find(path);
    if (found && (m_folders[*found].flags & kListed)) return found;
    return std::nullopt;
}

void StorageMap::index(FolderId folder, std::string_view path) {
    // Slots marked as removed count as taken, since they lengthen probing too. With 16 slots the
    // ninth folder makes the table grow: (8 + 1) * 2 is 18.
    if ((m_slotsTaken + 1) * 2 > m_slots.size()) growIndex();
    const std::size_t hash = pathHash(path);
    // Stored so that growIndex() and unindex() can locate the folder's slot without rebuilding its
    // path.
    m_folders[folder].hash = hash;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (m_slots[slot] != kFreeSlot && m_slots[slot] != kRemovedSlot) slot = (slot + 1) & mask;
    // A reused removed slot was counted when it was first filled.
    if (m_slots[slot] == kFreeSlot) ++m_slotsTaken;
    m_slots[slot] = folder;
}

// Expects a folder that index() has placed: the probe starts from its stored hash.
void StorageMap::unindex(FolderId folder) {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = m_folders[folder].hash & mask; m_slots[slot] != kFreeSlot; slot = (slot + 1) & mask)
        if (m_slots[slot] == folder) {
            // Marked, not freed: if two folders start at slot 5 and the second went to 6, a free
            // slot 5 would end the search for the second too early.
            m_slots[slot] = kRemovedSlot;
            return;
        }
}

// Twice the room, without the marks of removed folders.
void StorageMap::growIndex() {
    // Gathered before assign() wipes the slots.
    std::vector<FolderId> folders;
    for (const FolderId id : m_slots)
        if (id != kFreeSlot && id != kRemovedSlot) folders.push_back(id);
    m_slots.assign(std::max<std::size_t>(16, m_slots.size() * 2), kFreeSlot);
    // Only live folders move over, so the count drops by the removed marks that were left behind.
    m_slotsTaken = folders.size();
    const std::size_t mask = m_slots.size() - 1;
    for (const FolderId id : folders) {
        std::size_t slot = m_folders[id].hash & mask;
        while (m_slots[slot] != kFreeSlot) slot = (slot + 1) & mask;
        m_slots[slot] = id;
    }
}

StorageMap::FolderId StorageMap::newFolder(FolderId parent, std::string_view text) {
    // Borrows keep() for storing the text; the size and date of the entry are not used.
    const Entry kept = keep(text, 0, 0, Date{});
    Folder folder;
    folder.parent = parent;
    folder.nameAt = kept.nameAt;
    folder.nameSize = kept.nameSize;
    folder.flags = kept.flags;
    m_folders.push_back(folder);
    // The number is the position in m_folders. The folder cannot be found by path until index() is
    // called for it.
    return static_cast<FolderId>(m_folders.size() - 1);
}

// Without a parent the text must be the root's whole path; with one, a bare name.
StorageMap::FolderId StorageMap::addFolder(std::optional<FolderId> parent, std::string_view nameOrRoot) {
    return newFolder(parent.value_or(kNoParent), nameOrRoot);
}

// The folder findable by `path`, made and indexed when there is none; the
// caller gives it a list or a total at once.
StorageMap::FolderId StorageMap::folderFor(std::string_view path) {
    if (const auto found = find(path)) return *found;
    // A folder made by path has no parent and holds the whole path as its text, so pathOf()
    // returns it unchanged.
    const FolderId made = newFolder(kNoParent, path);
    index(made, path);
    return made;
}

// Appends the items as one unbroken run, in the order given. An empty run still sets kListed,
// which is how hasChildren() tells an empty folder from one that was not listed.
void StorageMap::store(Folder& folder, std::span<const Entry> items) {
    folder.first = static_cast<std::uint32_t>(m_nodes.size());
    folder.count = static_cast<std::uint32_t>(items.size());
    for (const Entry& item : items) m_nodes.push_back(item);
    folder.flags |= kListed;
}

void StorageMap::list(FolderId folder, std::string_view path, std::span<Entry> items, std::int64_t total) {
    // Sorts the caller's span in place, largest first; items of equal size keep their order.
    std::ranges::stable_sort(items, std::ranges::greater{}, &Entry::bytes);
    // A folder walked twice (one root inside another) keeps its last walk.
    if (const auto earlier = find(path); earlier && *earlier != folder) {
        // Both flags go because listedFolders(), itemCount() and the comparison run over
        // m_folders, not over the index, and would count the path twice. The entry itself stays,
        // as folders below may have it as parent.
        m_folders[*earlier].flags &= static_cast<std::uint8_t>(~(kListed | kTotalled));
        unindex(*earlier);
    }
    Folder& listed = m_folders[folder];
    store(listed, items);
    listed.total = total;
    listed.flags |= kTotalled;
    index(folder, path);
}

// Keeps the items in the order given, unlike list(), and leaves the folder's total alone.
void StorageMap::setChildren(const std::string& folder, const std::vector<StorageItem>& items) {
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const StorageItem& item : items) entries.push_back(entryUnder(folder, item));
    store(m_folders[folderFor(folder)], entries);
}

void StorageMap::setTotal(const std::string& folder, std::int64_t bytes) {
    Folder& totalled = m_folders[folderFor(folder)];
    totalled.total = bytes;
    totalled.flags |= kTotalled;
}

void StorageMap::visitChildren(const std::string& folder,
                               const std::function<bool(const StorageItem&)>& visit) const {
    // A folder without a list gets no call at all. The visitor must not change the map, since the
    // loop holds a reference into it.
    const auto found = findListed(folder);
    if (!found) return;
    const Folder& listed = m_folders[*found];
    for (std::uint32_t i = listed.first; i < listed.first + listed.count; ++i)
        if (!visit(itemOf(m_nodes[i], folder))) return;
}

// Empty both for an empty list and for no list; hasChildren() tells them apart.
std::vector<StorageItem> StorageMap::children(const std::string& folder) const {
    std::vector<StorageItem> items;
    visitChildren(folder, [&](const StorageItem& item) {
        items.push_back(item);
        return true;
    });
    return items;
}

bool StorageMap::hasChildren(const std::string& folder) const { return findListed(folder).has_value(); }

std::optional<std::int64_t> StorageMap::total(const std::string& folder) const {
    const auto found = find(folder);
    if (!found || !(m_folders[*found].flags & kTotalled)) return std::nullopt;
    return m_folders[*found].total;
}

// In the order the folders were added; those superseded by a later walk have lost the flag and are
// left out.
std::vector<std::string> StorageMap::listedFolders() const {
    std::vector<std::string> folders;
    for (FolderId id = 0; id < m_folders.size(); ++id)
        if (m_folders[id].flags & kListed) folders.push_back(pathOf(id));
    return folders;
}

std::size_t StorageMap::itemCount() const {
    std::size_t count = 0;
    for (FolderId id = 0; id < m_folders.size(); ++id)
        if (m_folders[id].flags & kListed) count += m_folders[id].count;
    return count;
}

void StorageMap::remove(const std::string& path) { remove(std::span(&path, 1)); }

// Paths are taken in turn, each against the sizes the earlier ones left. With "/a/b" at 100 bytes,
// removing "/a/b/c" of 30 lowers it to 70; if "/a/b" comes next and is not in `largest`, it takes
// only the remaining 70 off the total of "/a".
void StorageMap::remove(std::span<const std::string> paths) {
    // Each list touched is indexed by its texts once; items taken out are
    // marked and the lists closed up at the end.
    struct ListIndex {
        std::unordered_map<std::string_view, std::vector<std::uint32_t>> names;  // items named below the folder
        std::unordered_map<std::string_view, std::vector<std::uint32_t>> paths;  // items kept by whole path
    };
    std::unordered_map<FolderId, ListIndex> indexes;
    std::vector<FolderId> shortened;
    const auto indexOf = [&](FolderId id) -> const ListIndex& {
        const auto [at, made] = indexes.try_emplace(id);
        if (made) {
            const Folder& folder = m_folders[id];
            for (std::uint32_t i = folder.first; i < folder.first + folder.count; ++i) {
                const Entry& node = m_nodes[i];
                auto& byText = (node.flags & kWholePath) ? at->second.paths : at->second.names;
                byText[textOf(node.nameAt, node.nameSize, node.flags)].push_back(i);
            }
        }
        return at->second;
    };
    // The items of list `id`, of the folder at `folderPath`, whose path is `path`, in list order.
    const auto itemsAt = [&](FolderId id, std::string_view folderPath, std::string_view path) {
        const ListIndex& index = indexOf(id);
        std::vector<std::uint32_t> found;
        const auto add = [&](const auto& byText, std::string_view text) {
            if (const auto hit = byText.find(text); hit != byText.end())
                for (const std::uint32_t i : hit->second)
                    if (!(m_nodes[i].flags & kGone)) found.push_back(i);
        };
        // The same path may be kept whole or as a name, so both tables are asked.
        add(index.paths, path);
        // A name never holds a slash: only the last component can be one.
        if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
            const std::string_view name = path.substr(slash + 1);
            if (!name.empty() && isJoined(path, folderPath, name)) add(index.names, name);
        }
        // Hits from the two tables are merged into list order, as callers use the front one as the
        // first item of the list.
        std::ranges::sort(found);
        return found;
    };

    for (const std::string& path : paths) {
        const std::string parent = parentPath(path);
        // Stays 0 when neither `largest` nor the parent's list knows the path, and the ancestors
        // then keep their sizes.
        std::int64_t size = 0;
        if (const auto found = std::ranges::find(largest, path, &StorageItem::path); found != largest.end()) {
            size = found->bytes;
        } else if (const auto list = findListed(parent)) {
            if (const auto items = itemsAt(*list, parent, path); !items.empty()) size = m_nodes[items.front()].bytes;
        }

        // Compares whole components, so "/a/b" takes "/a/b/c" along but not "/a/bc".
        std::erase_if(largest, [&](const StorageItem& item) { return hasPathPrefix(item.path, path); });
        // Only the removed folder's own list goes; lists of folders deeper inside stay.
        if (const auto own = findListed(path)) {
            Folder& folder = m_folders[*own];
            folder.flags &= static_cast<std::uint8_t>(~kListed);
            // With a total the folder stays indexed, as total() must still find it.
            if (!(folder.flags & kTotalled)) unindex(*own);
        }
        if (const auto list = findListed(parent)) {
            const auto items = itemsAt(*list, parent, path);
            // Marked only after the size was read, because itemsAt() passes over marked items. A
            // path given twice therefore finds nothing the second time and takes off nothing more.
            for (const std::uint32_t i : items) m_nodes[i].flags |= kGone;
            if (!items.empty()) shortened.push_back(*list);
        }

        // "/" itself is never adjusted.
        for (std::string ancestor = parent; ancestor.size() >= 2; ancestor = parentPath(ancestor)) {
            // For "/a/b/c" the totals of "/a/b" and "/a" fall, and so does the row of each in the
            // list above it. Both stop at 0, as recorded sizes need not add up. A row keeps its
            // place in the list.
            if (const auto found = find(ancestor); found && (m_folders[*found].flags & kTotalled))
                m_folders[*found].total = std::max<std::int64_t>(m_folders[*found].total - size, 0);
            const std::string above = parentPath(ancestor);
            if (const auto list = findListed(above))
                if (const auto items = itemsAt(*list, above, ancestor); !items.empty()) {
                    Entry& node = m_nodes[items.front()];
                    node.bytes = std::max<std::int64_t>(node.bytes - size, 0);
                }
        }
    }

    // Several paths may shorten one list; sorting brings its repeats together so that it is closed
    // up once.
    std::ranges::sort(shortened);
    const auto [end, last] = std::ranges::unique(shortened);
    shortened.erase(end, last);
    // Left until all paths are done because the indexes hold positions in m_nodes, which closing
    // up a list would shift.
    for (const FolderId id : shortened) {
        Folder& folder = m_folders[id];
        // Moves the kept items forward within the folder's own run, so other lists do not shift.
        // With first 10 and count 4, losing item 11 moves 12 and 13 to 11 and 12 and leaves a
        // count of 3.
        std::uint32_t kept = folder.first;
        for (std::uint32_t i = folder.first; i < folder.first + folder.count; ++i)
            if (!(m_nodes[i].flags & kGone)) m_nodes[kept++] = m_nodes[i];
        folder.count = kept - folder.first;
    }
}

bool operator==(const StorageMap& a, const StorageMap& b) {
    if (a.largest != b.largest || a.skippedCloud != b.skippedCloud || a.unreadable != b.unreadable) return false;
    // Every folder of each map keyed once, so equal counts and every one of
    // a's found alike in b make the lists and totals the same.
    const auto counts = [](const StorageMap& map) {
        std::pair<std::size_t, std::size_t> listedAndTotalled{0, 0};
        for (StorageMap::FolderId id = 0; id < map.m_folders.size(); ++id) {
            if (map.m_folders[id].flags & StorageMap::kListed) ++listedAndTotalled.first;
            if (map.m_folders[id].flags & StorageMap::kTotalled) ++listedAndTotalled.second;
        }
        return listedAndTotalled;
    };
    if (counts(a) != counts(b)) return false;
    for (StorageMap::FolderId id = 0; id < a.m_folders.size(); ++id) {
        const std::uint8_t flags = a.m_folders[id].flags;
        // Folders with neither a list nor a total only carry path parts or were superseded; they
        // do not count.
        if (!(flags & (StorageMap::kListed | StorageMap::kTotalled))) continue;
        // Folder numbers depend on the order of building, so the two maps are matched by path.
        const std::string path = a.pathOf(id);
        // hasChildren() is asked first because children() is empty for a missing list as well as
        // for an empty one.
        if ((flags & StorageMap::kListed) && (!b.hasChildren(path) || a.children(path) != b.children(path)))
            return false;
        if ((flags & StorageMap::kTotalled) && a.total(path) != b.total(path)) return false;
    }
    return true;
}

} // namespace velmora
