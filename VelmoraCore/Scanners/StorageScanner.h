// StorageScanner.h: the disk-usage walk behind the storage page.
//
// scan() walks each root in one pass (TreeWalk: no links followed, never
// onto another file system) and sums allocated bytes: a hard-linked file
// counts once across the whole scan, a package (by its extension) is one
// item holding everything inside it, and cloud-only entries are neither
// opened nor counted. Files of at least 50,000,000 bytes outside packages
// and outermost packages that large make up the largest items. It never
// throws; a root that is missing, a link or not a folder is passed over, and
// entries it cannot read are counted. When `cancelled` answers true the map
// is returned as it stands: open folders lost, largest items neither sorted
// nor cut. Runs on the calling thread; keeps no state between calls.
#pragma once

#include "Scanners/StorageMap.h"
#include "Files/TreeWalk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Lower-case extensions whose folders the storage scan treats as packages (15).
[[nodiscard]] bool isStoragePackageExtension(std::string_view lowerCaseExtension);

namespace StorageScanner {


inline constexpr std::int64_t kLargeItemBytes = 50'000'000;
inline constexpr std::size_t kLargestCount = 300;

[[nodiscard]] StorageMap scan(const std::vector<std::string>& roots, const std::function<bool()>& cancelled,
                              const DatalessTest& isDataless);

} // namespace StorageScanner
} // namespace velmora
