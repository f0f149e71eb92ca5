// DuplicateScanner.h: the search for files with identical content, and the
// removal requests that keep one copy of each group.
//
// scan() walks the chosen folders (TreeWalk: no links followed, never onto
// another file system) and proves equality in three steps: equal length,
// equal SHA-256 of the first 64 KiB, equal SHA-256 of the whole file (for
// a file shorter than 64 KiB the first hash already is that one). A length
// met once is never opened; cloud-only files are never read; nothing
// inside a package, a hidden folder below a root, or the home's Library
// folder (except its iCloud Drive folder) is examined. Candidates are read
// folder by folder, each by its name from its folder's descriptor, so no
// path is looked up again and no link followed. A file that changes between
// the walk and its hashing, or whose folder was moved, removed or swapped
// for a link meanwhile, is left out and counted unreadable. A file of
// several names is one copy, listed under the first name met with its count
// of names; a group whose every copy has another name frees nothing and is
// not reported (DuplicateReport.h). It never
// throws: every failure is a count in the report. Cancelled during the walk
// it answers no groups; during the hashing, the groups of the lengths
// finished so far, unsorted (a length is finished once its last candidate
// has its first hash). Runs on the calling thread and calls `cancelled` and
// `progress` there; keeps no state between calls.
//
// requests() turns a selection into Trash requests, each carrying the proof
// that names the copy that stays; a group whose every copy is selected gives
// none. isPackage() answers by extension: Linux keeps no package flag.
#pragma once

#include "Safety/CleanupPlan.h"
#include "Scanners/DuplicateReport.h"
#include "Files/TreeWalk.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Lower-case extensions whose folders the duplicate search treats as
// packages (26): the storage scan's, the path guard's and its own.
[[nodiscard]] bool isDuplicatePackageExtension(std::string_view lowerCaseExtension);
[[nodiscard]] bool isPackage(const std::string& path);

namespace DuplicateScanner {

using Progress = std::function<void(int done, int total)>;

inline constexpr std::int64_t kDefaultMinBytes = 1'000'000;
inline constexpr std::size_t kShownGroups = 500;  // the most groups the duplicates page lists
inline constexpr std::int64_t kFirstHashBytes = 65'536;

[[nodiscard]] DuplicateReport scan(const std::vector<std::string>& roots, const std::string& home,
                                   std::int64_t minBytes, const std::function<bool()>& cancelled,
                                   const DatalessTest& isDataless, const Progress& progress);

[[nodiscard]] std::vector<CleanupRequest> requests(const std::vector<DuplicateGroup>& groups,
                                                   const std::set<std::string>& selected);

} // namespace DuplicateScanner
} // namespace velmora
