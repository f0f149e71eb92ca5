#include "Scanners/DuplicateScanner.h"

#include "Platform/FileTimes.h"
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
#include "Files/WalkedFolders.h"
#include "Support/PathText.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace velmora {
namespace {

// A file of a length met more than once may be a copy: what the walk knew of
// it, with its folder by index so that it is opened by its name alone.
struct Candidate {
    WalkedFolders::Index folder = 0;
    std::string name;
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t allocatedBytes = 0;
    std::int64_t modifiedSeconds = 0;
    long links = 1;
    std::uint32_t bucket = 0;  // its length's, set once the walk is over
};

// A file that passed the first stage, with what that stage read of it.
struct FirstHashed {
    std::uint32_t candidate = 0;
    std::string digest;
    std::int64_t bytes = 0;
};

// The candidates of one length: how many still wait for their first hash,
// and those that have one.
struct Bucket {
    std::uint32_t waiting = 0;
    std::vector<FirstHashed> hashed;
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
    void folder(TreeWalk& walk, const WalkEntry& entry);
    void file(const WalkEntry& entry);
    // False when cancelled.
    bool finishBucket(std::int64_t size, Bucket& bucket);
    bool hashPartialGroup(std::int64_t size, const std::string& firstDigest, const std::vector<const FirstHashed*>& files);
    DuplicateFile listed(const Candidate& candidate) const;

    PathPrefix m_library;
    PathPrefix m_iCloudDrive;
    std::int64_t m_minBytes;
    const std::function<bool()>& m_cancelled;
    const DatalessTest& m_isDataless;
    const DuplicateScanner::Progress& m_progress;
    std::vector<Candidate> m_candidates;
    std::unordered_set<FileIdentity> m_taken;
    WalkedFolders m_folders;
    UniqueFd m_rootFd;  // the root being walked, until the walk records it
    // The recorded folder of each folder the walk is inside, innermost last;
    // kNotRecorded for one skipped, which holds nothing the walk reports.
    std::vector<WalkedFolders::Index> m_inside;
    static constexpr WalkedFolders::Index kNotRecorded = UINT32_MAX;
};

bool runsThroughPackage(const std::string& canonical) {
    return std::ranges::any_of(pathComponents(canonical), [](const std::string& component) {
        return isDuplicatePackageExtension(lowercased(pathExtension(component)));
    });
}

bool DuplicateSearch::walkRoot(const std::string& root) {
    // A root given as a link means the folder it names.
    UniqueFd fd{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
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
    // The files are read later through this descriptor, not by their paths.
    m_rootFd = std::move(fd);
    m_inside.clear();
    for (const WalkEntry* entry = first; entry; entry = tree->next()) {
        if (m_cancelled()) return false;
        switch (entry->event) {
        case WalkEvent::folder: folder(*tree, *entry); break;
        case WalkEvent::nonFolder: file(*entry); break;
        case WalkEvent::unreadableFolder:
            ++report.unreadable;
            m_inside.pop_back();
            break;
        case WalkEvent::failed: ++report.unreadable; break;
        case WalkEvent::folderDone: m_inside.pop_back(); break;
        }
    }
    return true;
}

void DuplicateSearch::folder(TreeWalk& walk, const WalkEntry& entry) {
    const auto skip = [&] {
        walk.skip();
        m_inside.push_back(kNotRecorded);
    };
    if (m_isDataless(entry.path, entry.flags)) {
        ++report.skippedCloud;
        skip();
        return;
    }
    // This holds for a root as well: the iCloud Drive folder is only reached from a root at or inside it.
    if (m_library.holds(entry.path) && !m_iCloudDrive.holds(entry.path)) {
        skip();
        return;
    }
    if (entry.level == 0) {
        m_inside.push_back(m_folders.addStart(std::move(m_rootFd), entry.path));
        return;
    }
    if (entry.name.starts_with('.')) {
        skip();
    } else if (const std::string extension = lowerCaseExtension(entry.name);
               !extension.empty() && isDuplicatePackageExtension(extension)) {
        ++report.skippedPackages;
        skip();
    } else {
        m_inside.push_back(m_folders.add(m_inside.back(), entry.name));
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
    m_candidates.push_back(Candidate{m_inside.back(), entry.name, entry.status.info.identity, size,
                                     entry.status.info.allocatedBytes, entry.status.modifiedSeconds,
                                     entry.status.info.links});
}

DuplicateFile DuplicateSearch::listed(const Candidate& candidate) const {
    std::string path = m_folders.path(candidate.folder);
    if (!path.ends_with('/')) path += '/';
    path += candidate.name;
    return DuplicateFile{std::move(path), candidate.identity, dateOfFileTime(candidate.modifiedSeconds, 0),
                         candidate.allocatedBytes, candidate.links};
}

// The first stage reads the candidates folder by folder, in the order the
// walk met the folders, so each is opened by its name from its folder's
// descriptor and each folder is opened about once; within a folder, the
// shorter lengths come first. A length is finished (second stage, groups)
// as soon as its last candidate has its first hash.
void DuplicateSearch::hashCandidates() {
    std::vector<Bucket> buckets;
    {
        std::unordered_map<std::int64_t, std::uint32_t> bucketOfSize;
        for (Candidate& candidate : m_candidates) {
            const auto [at, added] = bucketOfSize.try_emplace(candidate.size, static_cast<std::uint32_t>(buckets.size()));
            if (added) buckets.emplace_back();
            candidate.bucket = at->second;
            ++buckets[candidate.bucket].waiting;
        }
    }
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < m_candidates.size(); ++i)
        if (buckets[m_candidates[i].bucket].waiting >= 2) order.push_back(i);
    std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) {
        const Candidate& x = m_candidates[a];
        const Candidate& y = m_candidates[b];
        return x.folder != y.folder ? x.folder < y.folder : x.size < y.size;
    });

    const int total = static_cast<int>(order.size());
    int done = 0;
    for (const std::uint32_t index : order) {
        if (m_cancelled()) return;
        m_progress(++done, total);
        const Candidate& candidate = m_candidates[index];
        const int folderFd = m_folders.open(candidate.folder);
        auto hash = folderFd < 0 ? std::nullopt
                                 : fileHash(folderFd, candidate.name, DuplicateScanner::kFirstHashBytes, {});
        Bucket& bucket = buckets[candidate.bucket];
        if (!hash || hash->identity != candidate.identity)
            ++report.unreadable;
        else
            bucket.hashed.push_back(FirstHashed{index, std::move(hash->digest), hash->bytes});
        if (--bucket.waiting == 0 && !finishBucket(candidate.size, bucket)) return;
    }
    std::ranges::sort(report.groups, [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.extraBytes() != b.extraBytes()) return a.extraBytes() > b.extraBytes();
        return a.hash > b.hash;
    });
}

bool DuplicateSearch::finishBucket(std::int64_t size, Bucket& bucket) {
    std::map<std::string_view, std::vector<const FirstHashed*>> partial;
    for (const FirstHashed& hashed : bucket.hashed) partial[hashed.digest].push_back(&hashed);
    for (const auto& [digest, files] : partial)
        if (files.size() >= 2 && !hashPartialGroup(size, std::string(digest), files)) return false;
    bucket.hashed = {};
    return true;
}

bool DuplicateSearch::hashPartialGroup(std::int64_t size, const std::string& firstDigest,
                                       const std::vector<const FirstHashed*>& files) {
    std::map<std::string, std::vector<DuplicateFile>> full;
    for (const FirstHashed* first : files) {
        const Candidate& candidate = m_candidates[first->candidate];
        // Below the first stage's limit, that stage met the end of the file,
        // so its digest is already the whole file's. A cancel still ends the
        // group here, as it would before a second read.
        if (size < DuplicateScanner::kFirstHashBytes) {
            if (m_cancelled()) return false;
            if (first->bytes == size)
                full[firstDigest].push_back(listed(candidate));
            else
                ++report.unreadable;
            continue;
        }
        const int folderFd = m_folders.open(candidate.folder);
        const auto hash = folderFd < 0 ? std::nullopt : fileHash(folderFd, candidate.name, std::nullopt, m_cancelled);
        if (hash && hash->identity == candidate.identity && hash->bytes == size) {
            full[hash->digest].push_back(listed(candidate));
            continue;
        }
        if (m_cancelled()) return false;
        ++report.unreadable;
    }
    for (auto& [digest, files] : full) {
        DuplicateGroup group{digest, size, std::move(files)};
        if (!group.offersSpace()) continue;
        std::ranges::sort(group.files, [](const DuplicateFile& a, const DuplicateFile& b) {
            return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
        });
        report.groups.push_back(std::move(group));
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
