#include "Scanners/StorageMap.h"

#include "Support/PathText.h"

#include <algorithm>

namespace velmora {
namespace {

StorageItem* itemAt(std::vector<StorageItem>& items, const std::string& path) {
    const auto found = std::ranges::find(items, path, &StorageItem::path);
    return found == items.end() ? nullptr : &*found;
}

} // namespace

std::string StorageItem::name() const { return lastPathComponent(path); }

void StorageMap::remove(const std::string& path) {
    const std::string parent = parentPath(path);
    std::int64_t size = 0;
    if (const auto found = std::ranges::find(largest, path, &StorageItem::path); found != largest.end()) {
        size = found->bytes;
    } else if (const auto list = children.find(parent); list != children.end()) {
        if (const StorageItem* item = itemAt(list->second, path)) size = item->bytes;
    }

    std::erase_if(largest, [&](const StorageItem& item) { return hasPathPrefix(item.path, path); });
    children.erase(path);
    if (const auto list = children.find(parent); list != children.end())
        std::erase_if(list->second, [&](const StorageItem& item) { return item.path == path; });

    // "/" itself is never adjusted.
    for (std::string ancestor = parent; ancestor.size() >= 2; ancestor = parentPath(ancestor)) {
        if (const auto total = totals.find(ancestor); total != totals.end())
            total->second = std::max<std::int64_t>(total->second - size, 0);
        if (const auto list = children.find(parentPath(ancestor)); list != children.end())
            if (StorageItem* item = itemAt(list->second, ancestor))
                item->bytes = std::max<std::int64_t>(item->bytes - size, 0);
    }
}

} // namespace velmora
