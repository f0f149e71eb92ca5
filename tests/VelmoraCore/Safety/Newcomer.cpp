#include "VelmoraCore/Safety/Newcomer.h"

#include "Platform/FileInfo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCandidates = 20'000;

Date madeAt(const FileInfo& info) { return info.born.value_or(info.changed); }

// Whether a file made in `folder` now is dated at `notBefore` or later.
bool bornNoEarlier(const std::string& folder, Date notBefore) {
    const std::string probe = folder + "/.clock-probe";
    std::ofstream{probe}.put('x');
    const auto info = fileInfo(probe);
    fs::remove(probe);
    return info && madeAt(*info) >= notBefore;
}

// Waits until a file made beside `path` is dated at `notBefore` or later,
// and later than `old`; false when the clock does not get there.
bool laterBirthsReached(const FileInfo& old, const std::string& path, Date notBefore) {
    const std::string folder = fs::path(path).parent_path().string();
    const Date due = std::max(notBefore, madeAt(old) + std::chrono::nanoseconds(1));
    for (int wait = 0; !bornNoEarlier(folder, due); ++wait) {
        if (wait == 300) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Makes files in `madeIn` until one carries the removed `old`'s identity, and puts it at `path`.
bool takeFreedInode(const FileInfo& old, const std::string& path, const std::string& madeIn,
                    const std::string& content) {
    // Each candidate is kept until the end, so the next one gets the next free inode.
    std::vector<std::string> candidates;
    bool found = false;
    for (int n = 0; n < kCandidates && !found; ++n) {
        const std::string candidate = madeIn + "/.newcomer-" + std::to_string(n);
        std::ofstream{candidate} << content;
        const auto info = fileInfo(candidate);
        if (info && info->identity == old.identity) {
            fs::rename(candidate, path);
            found = true;
        } else {
            candidates.push_back(candidate);
        }
    }
    for (const std::string& candidate : candidates) fs::remove(candidate);
    return found;
}

} // namespace

Date nextSecond(Date date) { return std::chrono::floor<std::chrono::seconds>(date) + std::chrono::seconds(1); }

bool replaceWithNewcomer(const std::string& path, const std::string& madeIn, Date notBefore,
                         const std::string& content) {
    const auto old = fileInfo(path);
    if (!old || !laterBirthsReached(*old, path, notBefore)) return false;
    fs::remove(path);
    return takeFreedInode(*old, path, madeIn, content);
}

bool newcomerInPlaceOf(const FileInfo& old, const std::string& path, const std::string& madeIn, Date notBefore,
                       const std::string& content) {
    return laterBirthsReached(old, path, notBefore) && takeFreedInode(old, path, madeIn, content);
}

} // namespace velmora::test
