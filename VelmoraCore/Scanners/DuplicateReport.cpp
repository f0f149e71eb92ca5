/*
 * Builds the saving on disk up from single copies through groups to the whole report, computed
 * afresh on each call, so it follows what remove() takes out.
 */
#include "Scanners/DuplicateReport.h"

#include <algorithm>

namespace velmora {

std::int64_t DuplicateFile::freedBytes() const { return links > 1 ? 0 : allocatedBytes; }

bool DuplicateGroup::offersSpace() const {
    return files.size() >= 2 && std::ranges::any_of(files, [](const DuplicateFile& file) { return file.links <= 1; });
}

std::int64_t DuplicateGroup::extraBytes() const {
    if (files.empty()) return 0;
    std::int64_t sum = 0;
    std::int64_t smallest = files.front().freedBytes();
    for (const DuplicateFile& file : files) {
        sum += file.freedBytes();
        smallest = std::min(smallest, file.freedBytes());
    }
    // Copies freeing 0, 8 and 8 give 16 - 0 = 16: keeping the hard-linked one frees the most.
    return sum - smallest;
}

std::int64_t DuplicateReport::extraBytes() const {
    std::int64_t sum = 0;
    for (const DuplicateGroup& group : groups) sum += group.extraBytes();
    return sum;
}

void DuplicateReport::remove(const std::string& path) {
    for (DuplicateGroup& group : groups) std::erase_if(group.files, [&](const DuplicateFile& file) { return file.path == path; });
    // Must follow the erasing above, since offersSpace() judges the files left.
    std::erase_if(groups, [](const DuplicateGroup& group) { return !group.offersSpace(); });
}

} // namespace velmora
