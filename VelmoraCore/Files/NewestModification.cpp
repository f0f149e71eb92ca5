#include "Files/NewestModification.h"

#include "Platform/FileTimes.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"

#include <fcntl.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using SharedFd = std::shared_ptr<const UniqueFd>;

// A folder waiting to be listed, opened relative to its parent so that a
// link swapped in after the listing cannot lead the walk elsewhere.
struct PendingFolder {
    SharedFd parent;
    std::string name;
    FileIdentity identity;
};

// The folder if it is still the one that was examined; empty otherwise.
UniqueFd openExamined(const PendingFolder& folder) {
    UniqueFd opened = openChildDirectory(folder.parent->get(), folder.name);
    if (!opened) return opened;
    const auto info = fileInfo(opened.get(), ".");
    if (!info || info->identity != folder.identity) return UniqueFd{};
    return opened;
}

void keepNewest(std::optional<Date>& newest, std::optional<Date> date) {
    if (date && (!newest || *date > *newest)) newest = date;
}

} // namespace

std::optional<Date> newestModification(const std::string& path) {
    std::optional<Date> newest = modificationDate(AT_FDCWD, path);
    const auto rootInfo = fileInfo(path);
    if (!rootInfo || !rootInfo->isDirectory) return newest;

    UniqueFd root = openDirectory(path);
    const auto opened = root ? fileInfo(root.get(), ".") : std::nullopt;
    if (!opened || opened->identity != rootInfo->identity) return newest;
    const std::int32_t device = rootInfo->identity.device;

    std::vector<PendingFolder> stack;
    SharedFd current = std::make_shared<const UniqueFd>(std::move(root));
    for (;;) {
        if (const auto names = directoryEntries(current->get())) {
            for (const std::string& name : *names) {
                keepNewest(newest, modificationDate(current->get(), name));
                const auto info = fileInfo(current->get(), name);
                if (info && info->isDirectory && info->identity.device == device && !info->isMountRoot)
                    stack.push_back({current, name, info->identity});
            }
        }
        // A folder that cannot be opened or listed any more adds no dates.
        UniqueFd next;
        while (!next && !stack.empty()) {
            next = openExamined(stack.back());
            stack.pop_back();
        }
        if (!next) return newest;
        current = std::make_shared<const UniqueFd>(std::move(next));
    }
}

} // namespace velmora
