// StorageMap.h: where disk space goes, as a storage scan found it.
//
// Sizes are allocated bytes. Every walked folder outside a package has its
// children, largest first, and its total; a package is one item with the
// size of everything inside it. remove() keeps a map right after a cleanup
// without a new walk: it takes the item out and lowers its ancestors' sizes,
// never below 0. Paths compare as whole texts, except that largest items
// inside a removed folder are found component-wise without regard to case.
#pragma once

#include "Platform/Clock.h"

#include <cstdint>
#include <string>
#include <unordered_map>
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

struct StorageMap {
    std::unordered_map<std::string, std::vector<StorageItem>> children;  // largest first
    std::unordered_map<std::string, std::int64_t> totals;
    std::vector<StorageItem> largest;  // largest first, at most 300
    int skippedCloud = 0;
    int unreadable = 0;

    // Takes the removed item at `path` out of the map and lowers the sizes
    // of every ancestor up to, but not including, "/".
    void remove(const std::string& path);

    friend bool operator==(const StorageMap&, const StorageMap&) = default;
};

} // namespace velmora
