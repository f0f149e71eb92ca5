// StorageMap.h: where disk space goes, as a storage scan found it.
//
// Sizes are allocated bytes. Every walked folder outside a package has its
// children, largest first, and its total; a package is one item with the
// size of everything inside it. remove() keeps a map right after a cleanup
// without a new walk: it takes the item out and lowers its ancestors' sizes,
// never below 0. Paths compare as whole texts, except that largest items
// inside a removed folder are found component-wise without regard to case.
//
// A home holds hundreds of thousands of entries, so the map keeps no path
// per item: an item is a 24-byte record with its name in a TextArena, the
// items of one folder lie side by side, and a folder is found by its path's
// hash in one open-addressed table. Everything lies in blocks of 64 KiB, so
// a map that goes gives its pages back whole. StorageItem values are made
// only when a list is read. The scanner
// builds a map folder by folder (addFolder, entry, list); anyone else sets
// lists and totals by path (setChildren, setTotal). Either way the map reads
// the same through children(), total() and listedFolders(), and two maps are
// equal when they read the same.
#pragma once

#include "Platform/Clock.h"
#include "Support/BlockList.h"
#include "Support/TextArena.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct StorageItem {
    std::string path;  // the root's text followed by the names below it
    std::int64_t bytes = 0;
    bool isFolder = false;  // a folder the drill-down can open; a package is not one
    Date modified;          // whole seconds

    [[nodiscard]] std::string name() const;

    friend bool operator==(const StorageItem&, const StorageItem&) = default;
};

class StorageMap {
public:
    using FolderId = std::uint32_t;

    // One item as the map keeps it (24 bytes); made by entry(), listed by list().
    struct Entry {
        std::int64_t bytes = 0;
        std::int64_t modified = 0;  // Date's ticks since 1970
        std::uint32_t nameAt = 0;   // where its text lies: see textOf()
        std::uint16_t nameSize = 0;
        std::uint8_t flags = 0;
    };

    std::vector<StorageItem> largest;  // largest first, at most 300
    int skippedCloud = 0;
    int unreadable = 0;

    // The items directly inside `folder`, largest first; empty when the map
    // has no list for it.
    [[nodiscard]] std::vector<StorageItem> children(const std::string& folder) const;
    // Calls `visit` with the items of `folder`'s list in order until it answers false.
    void visitChildren(const std::string& folder, const std::function<bool(const StorageItem&)>& visit) const;
    // Whether the map has a list for `folder` (an empty folder has an empty one).
    [[nodiscard]] bool hasChildren(const std::string& folder) const;
    // The folder's total; none when the map has none for it.
    [[nodiscard]] std::optional<std::int64_t> total(const std::string& folder) const;
    // Every folder that has a list, in no particular order.
    [[nodiscard]] std::vector<std::string> listedFolders() const;
    // How many items all lists hold together.
    [[nodiscard]] std::size_t itemCount() const;

    // Gives `folder` this list (kept as given) or this total, replacing any it had.
    void setChildren(const std::string& folder, const std::vector<StorageItem>& items);
    void setTotal(const std::string& folder, std::int64_t bytes);

    // Building in walk order. A folder is added when the walk enters it, as
    // a root (its whole path) or under the folder that holds it (its name);
    // its items are made with entry() as the walk meets them; list() gives
    // the folder its items, largest first (equal sizes keep the order
    // given), and its total, and makes it findable by `path`, which must be
    // the root's text followed by the names below it. A folder never listed
    // (left unfinished, or unreadable) is in no list and has no total.
    [[nodiscard]] FolderId addFolder(std::optional<FolderId> parent, std::string_view nameOrRoot);
    [[nodiscard]] Entry entry(std::string_view name, std::int64_t bytes, bool isFolder, Date modified);
    void list(FolderId folder, std::string_view path, std::span<Entry> items, std::int64_t total);

    // Takes the removed item at `path` out of the map and lowers the sizes
    // of every ancestor up to, but not including, "/".
    void remove(const std::string& path);
    // The same as remove() of each path in turn, in one pass over each list
    // it touches: a cleanup may take tens of thousands of items from one folder.
    void remove(std::span<const std::string> paths);

    friend bool operator==(const StorageMap& a, const StorageMap& b);

private:
    static constexpr std::uint8_t kLongText = 1;   // the text is in m_longTexts, not in m_names
    static constexpr std::uint8_t kWholePath = 2;  // an item's text is its whole path, not its name
    static constexpr std::uint8_t kIsFolder = 4;   // the item can be opened
    static constexpr std::uint8_t kListed = 8;     // the folder has a list
    static constexpr std::uint8_t kTotalled = 16;  // the folder has a total
    static constexpr std::uint8_t kGone = 32;      // an item taken out by the removal under way
    static constexpr FolderId kNoParent = UINT32_MAX;
    static constexpr FolderId kFreeSlot = UINT32_MAX;
    static constexpr FolderId kRemovedSlot = UINT32_MAX - 1;

    struct Folder {
        std::int64_t total = 0;
        std::size_t hash = 0;         // of its path, once it is findable
        FolderId parent = kNoParent;  // with none, the text is the folder's whole path
        std::uint32_t nameAt = 0;
        std::uint32_t first = 0;  // its items are m_nodes[first, first + count)
        std::uint32_t count = 0;
        std::uint16_t nameSize = 0;
        std::uint8_t flags = 0;
    };

    [[nodiscard]] std::string_view textOf(std::uint32_t at, std::uint16_t size, std::uint8_t flags) const;
    [[nodiscard]] std::string pathOf(FolderId folder) const;
    [[nodiscard]] StorageItem itemOf(const Entry& node, std::string_view folderPath) const;
    [[nodiscard]] std::optional<FolderId> find(std::string_view path) const;
    [[nodiscard]] std::optional<FolderId> findListed(std::string_view path) const;
    [[nodiscard]] FolderId folderFor(std::string_view path);
    [[nodiscard]] FolderId newFolder(FolderId parent, std::string_view text);
    void index(FolderId folder, std::string_view path);
    void unindex(FolderId folder);
    void growIndex();
    void store(Folder& folder, std::span<const Entry> items);
    [[nodiscard]] Entry keep(std::string_view text, std::int64_t bytes, std::uint8_t flags, Date modified);
    [[nodiscard]] Entry entryUnder(std::string_view folderPath, const StorageItem& item);

    TextArena m_names;
    std::vector<std::string> m_longTexts;  // texts too long for the arena
    BlockList<Entry> m_nodes;
    BlockList<Folder> m_folders;
    // The folders that have a list or a total, by the hash of their path:
    // open addressing with linear probing, at most half full.
    std::vector<FolderId> m_slots;
    std::size_t m_slotsTaken = 0;  // folders and the marks of removed ones
};

} // namespace velmora
