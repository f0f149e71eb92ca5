#include "Files/Measure.h"

#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace velmora {
namespace {

using SharedFd = std::shared_ptr<const UniqueFd>;

// One entry waiting on the stack. Folders are opened relative to their
// parent's descriptor, so a link swapped in after the listing cannot lead
// the walk elsewhere; the parent stays open only while its children wait.
struct Pending {
    SharedFd parent;  // empty for the root, which is opened by its path
    std::string name;
    FileInfo info;
};

// The folder the entry was when it was examined; empty otherwise.
UniqueFd openExamined(const Pending& entry) {
    UniqueFd folder = entry.parent ? openChildDirectory(entry.parent->get(), entry.name) : openDirectory(entry.name);
    if (!folder) return folder;
    const auto opened = fileInfo(folder.get(), ".");
    if (!opened || opened->identity != entry.info.identity) return UniqueFd{};
    return folder;
}

} // namespace

Measurement measure(const std::string& path) {
    Measurement result;
    const auto rootInfo = fileInfo(path);
    if (!rootInfo) {
        result.unreadable = 1;
        return result;
    }
    const std::int32_t device = rootInfo->identity.device;
    std::unordered_set<FileIdentity> seen;
    std::vector<Pending> stack{{nullptr, path, *rootInfo}};

    while (!stack.empty()) {
        Pending entry = std::move(stack.back());
        stack.pop_back();
        const FileInfo& info = entry.info;
        if (info.isDataless) {
            ++result.skippedCloud;
            continue;
        }
        const bool isRoot = !entry.parent;
        if (info.identity.device != device || (!isRoot && info.isMountRoot)) continue;

        if (info.isDirectory) {
            result.bytes += info.allocatedBytes;
            UniqueFd folder = openExamined(entry);
            const auto names = folder ? directoryEntries(folder.get()) : std::nullopt;
            if (!names) {
                ++result.unreadable;
                continue;
            }
            const auto shared = std::make_shared<const UniqueFd>(std::move(folder));
            for (const std::string& name : *names) {
                // A name that vanished since the listing is left out.
                if (auto child = fileInfo(shared->get(), name)) stack.push_back({shared, name, *child});
            }
            continue;
        }
        if (info.links >= 2 && !seen.insert(FileIdentity{device, info.identity.inode}).second) continue;
        result.bytes += info.allocatedBytes;
        ++result.files;
    }
    return result;
}

} // namespace velmora
