// DiskParts.h: how the overview splits the used space of the startup disk.
//
// Without a storage map the split is "Obsazeno" (used minus what the junk
// scan found, never below 0, always listed) and "K uklizení" (the findings,
// only when there are some). With a map it is "Systém a ostatní",
// "Aplikace", "Dokumenty", "Média", "Domov" and "K uklizení", each folder
// measured by folderSize() so findings count once, and only parts above 0
// bytes are listed. barScale() is what the bar's full width stands for: the
// disk's total, or the parts' sum when they add up to more.
#pragma once

#include "Scanners/Finding.h"
#include "Scanners/StorageMap.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct DiskPart {
    QString name;
    std::int64_t bytes = 0;
    QColor color;
};

// The folder's total in `storage` less the findings inside it; 0 when that is below 1.
[[nodiscard]] std::int64_t folderSize(const std::string& folder, const StorageMap& storage,
                                      const std::vector<Finding>& findings);

// `roots` are the storage roots: home first, the applications folder second.
[[nodiscard]] std::vector<DiskPart> diskParts(std::int64_t used, std::int64_t reclaimable,
                                              const std::optional<StorageMap>& storage,
                                              const std::vector<Finding>& findings,
                                              const std::vector<std::string>& roots);

// At least 1, so a bar never divides by 0.
[[nodiscard]] std::int64_t barScale(std::int64_t total, const std::vector<DiskPart>& parts);

} // namespace velmora
