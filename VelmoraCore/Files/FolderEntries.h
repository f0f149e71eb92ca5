// FolderEntries.h: the names in a folder, for the catalogs that only read.
//
// folderEntries() lists a folder given by path, as any listing by path does
// (links on the way, the folder itself included, are followed), leaving out
// "." and "..". A folder that cannot be opened or listed gives no names: the
// catalogs treat that as an empty folder. Never throws.
#pragma once

#include <string>
#include <vector>

namespace velmora {

[[nodiscard]] std::vector<std::string> folderEntries(const std::string& path);

} // namespace velmora
