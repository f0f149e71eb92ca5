#include "Scanners/DuplicateScanner.h"

#include "Platform/DatalessPolicy.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Support/Unicode.h"
#include "Files/FileHash.h"
#include "Platform/FileInfo.h"
#include "Safety/ProtectedPlaces.h"
#include "Scanners/ScanCallbacks.h"
#include "Scanners/NameText.h"
#include "Scanners/StorageScanner.h"
#include "Files/TreeWalk.h"
#include "Support/PathText.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_set>

namespace velmora {
namespace {

using Bucket = std::vector<DuplicateFile>;

// A file that passed the first stage, with what that stage read of it.
struct FirstHashed {
    DuplicateFile file;
    std::int64_t bytes = 0;
};

class DuplicateSearch {
public:
    DuplicateSearch(const std::string& home, std::int64_t minBytes, const std::function<bool()>& cancelled,
                    const DatalessTest& isDataless, const DuplicateScanner::Progress& progress)
        : m_library(home + "/Library"), m_iCloudDrive(home + "/Library/Mobile Documents"), m_minBytes(minBytes),
          m_cancelled(cancelled), m_isDataless(isDataless), m_progress(progress) {}

    // False when cancelled.
    bool walkRoot(const std::string& root);
    // The groups, sorted unless cancelled.
    void hashCandidates();

    DuplicateReport report;

private:
    bool walk(TreeWalk& walk);
    void folder(TreeWalk& walk, const WalkEntry& entry);
    void file(const WalkEntry& entry);
    // False when cancelled.
    bool hashBucket(std::int64_t size, const Bucket& bucket, int& done, int total);
    bool hashPartialGroup(std::int64_t size, const std::string& firstDigest, const std::vector<FirstHashed>& files);

    PathPrefix m_library;
    PathPrefix m_iCloudDrive;
    std::int64_t m_minBytes;
    const std::function<bool()>& m_cancelled;
    const DatalessTest& m_isDataless;
    const DuplicateScanner::Progress& m_progress;
    std::map<std::int64_t, Bucket> m_buckets;
    std::unordered_set<FileIdentity> m_taken;
};

bool runsThroughPackage(const std::string& canonical) {
    return std::ranges::any_of(pathComponents(canonical), [](const std::string& component) {
        return isDuplicatePackageExtension(lowercased(pathExtension(component)));
    });
}

bool DuplicateSearch::walkRoot(const std::string& root) {
    // A root given as a link means the folder it names.
    const UniqueFd fd{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const auto canonical = fd ? realPath(fd.get()) : std::nullopt;
    const auto opened = canonical ? fileInfo(fd.get(), ".") : std::nullopt;
    if (!opened) {
        ++report.unreadable;
        return true;
    }
    if (runsThroughPackage(*canonical)) {
        ++report.skippedPackages;
        return true;
    }
    auto tree = TreeWalk::start(*canonical);
    if (!tree) {
        ++report.unreadable;
        return true;
    }
    // The walk must start at the folder that was resolved, not one moved there since.
    const WalkEntry* first = tree->next();
    if (first->status.info.identity != opened->identity) {
        ++report.unreadable;
        return true;
    }
    for (const WalkEntry* entry = first; entry; entry = tree->next()) {
        if (m_cancelled()) return false;
        switch (entry->event) {
        case WalkEvent::folder: folder(*tree, *entry); break;
        case WalkEvent::nonFolder: file(*entry); break;
        case WalkEvent::unreadableFolder:
        case WalkEvent::failed: ++report.unreadable; break;
        case WalkEvent::folderDone: break;
        }
    }
    return true;
}

void DuplicateSearch::folder(TreeWalk& walk, const WalkEntry& entry) {
    if (m_isDataless(entry.path, entry.flags)) {
        ++report.skippedCloud;
        walk.skip();
        return;
    }
    // This holds for a root as well: the iCloud Drive folder is only reached from a root at or inside it.
    if (m_library.holds(entry.path) && !m_iCloudDrive.holds(entry.path)) {
        walk.skip();
        return;
    }
    if (entry.level == 0) return;
    if (entry.name.starts_with('.')) {
        walk.skip();
    } else if (const std::string extension = lowerCaseExtension(entry.name);
               !extension.empty() && isDuplicatePackageExtension(extension)) {
        ++report.skippedPackages;
        walk.skip();
    }
}

void DuplicateSearch::file(const WalkEntry& entry) {
    if (entry.name.starts_with('.') || !entry.status.isRegular) return;
    // A cloud-only file is never read, so it can be in no group.
    if (m_isDataless(entry.path, entry.flags)) {
        ++report.skippedCloud;
        return;
    }
    ++report.scanned;
    const std::int64_t size = entry.status.size;
    if (m_minBytes >= 1 ? size < m_minBytes : size <= 0) return;
    // A hard link of a file already taken, or a file reached again from an overlapping root.
    if (!m_taken.insert(entry.status.info.identity).second) return;
    m_buckets[size].push_back(DuplicateFile{entry.path, entry.status.info.identity,
                                            Date{std::chrono::seconds{entry.status.modifiedSeconds}}});
}

void DuplicateSearch::hashCandidates() {
    int total = 0;
    for (const auto& [size, bucket] : m_buckets)
        if (bucket.size() >= 2) total += static_cast<int>(bucket.size());
    int done = 0;
    for (const auto& [size, bucket] : m_buckets)
        if (bucket.size() >= 2 && !hashBucket(size, bucket, done, total)) return;
    std::ranges::sort(report.groups, [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.extraBytes() != b.extraBytes()) return a.extraBytes() > b.extraBytes();
        return a.hash > b.hash;
    });
}

bool DuplicateSearch::hashBucket(std::int64_t size, const Bucket& bucket, int& done, int total) {
    std::map<std::string, std::vector<FirstHashed>> partial;
    for (const DuplicateFile& file : bucket) {
        if (m_cancelled()) return false;
        m_progress(++done, total);
        const auto hash = fileHash(file.path, DuplicateScanner::kFirstHashBytes);
        if (!hash || hash->identity != file.identity) {
            ++report.unreadable;
            continue;
        }
        partial[hash->digest].push_back(FirstHashed{file, hash->bytes});
    }
    for (const auto& [digest, files] : partial)
        if (files.size() >= 2 && !hashPartialGroup(size, digest, files)) return false;
    return true;
}

bool DuplicateSearch::hashPartialGroup(std::int64_t size, const std::string& firstDigest,
                                       const std::vector<FirstHashed>& files) {
    std::map<std::string, Bucket> full;
    for (const auto& [file, firstBytes] : files) {
        // Below the first stage's limit, that stage met the end of the file,
        // so its digest is already the whole file's. A cancel still ends the
        // group here, as it would before a second read.
        if (size < DuplicateScanner::kFirstHashBytes) {
            if (m_cancelled()) return false;
            if (firstBytes == size)
                full[firstDigest].push_back(file);
            else
                ++report.unreadable;
            continue;
        }
        const auto hash = fileHash(file.path, std::nullopt, m_cancelled);
        if (hash && hash->identity == file.identity && hash->bytes == size) {
            full[hash->digest].push_back(file);
            continue;
        }
        if (m_cancelled()) return false;
        ++report.unreadable;
    }
    for (auto& [digest, group] : full) {
        if (group.size() < 2) continue;
        std::ranges::sort(group, [](const DuplicateFile& a, const DuplicateFile& b) {
            return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
        });
        report.groups.push_back(DuplicateGroup{digest, size, std::move(group)});
    }
    return true;
}

} // namespace

bool isDuplicatePackageExtension(std::string_view lowerCaseExtension) {
    static const std::unordered_set<std::string_view> own{"pages",   "numbers",    "key",
                                                         "aplibrary", "theater",  "playground",
                                                         "xcarchive", "lrdata",   "lrlibrary"};
    return isStoragePackageExtension(lowerCaseExtension) ||
           protectedPlaces::isProtectedPackageExtension(lowerCaseExtension) || own.contains(lowerCaseExtension);
}

bool isPackage(const std::string& path) {
    const std::string extension = pathExtension(path);
    return !extension.empty() && isDuplicatePackageExtension(lowercased(extension));
}

DuplicateReport DuplicateScanner::scan(const std::vector<std::string>& roots, const std::string& home,
                                       std::int64_t minBytes, const std::function<bool()>& cancelled,
                                       const DatalessTest& isDataless, const Progress& progress) {
    const NoDatalessDownloads policy;
    DuplicateSearch search(home, minBytes, orNeverCancelled(cancelled), orFlaggedDataless(isDataless),
                           orNoProgress(progress));
    for (const std::string& root : roots)
        if (!search.walkRoot(root)) return std::move(search.report);
    search.hashCandidates();
    return std::move(search.report);
}

std::vector<CleanupRequest> DuplicateScanner::requests(const std::vector<DuplicateGroup>& groups,
                                                       const std::set<std::string>& selected) {
    std::vector<CleanupRequest> result;
    for (const DuplicateGroup& group : groups) {
        const auto kept = std::ranges::find_if(group.files, [&](const DuplicateFile& file) { return !selected.contains(file.path); });
        if (kept == group.files.end()) continue;
        for (const DuplicateFile& file : group.files)
            if (selected.contains(file.path))
                result.push_back(CleanupRequest{file.path, "Duplicita", Destination::trash,
                                                TwinProof{kept->path, kept->identity, group.hash}});
    }
    return result;
}

} // namespace velmora
