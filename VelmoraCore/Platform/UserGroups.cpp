/*
 * Answers group questions from the system's user and group databases. A text is resolved to a
 * group id by name first and only then by number; membership is decided by finding the user's
 * entry, comparing its primary group, and then searching the full group list. Nothing is kept
 * between calls, and a failed look-up ends as an empty answer or false.
 */
#include "Platform/UserGroups.h"

#include "Support/WholeNumber.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace velmora {
namespace {

// The reentrant look-ups want a buffer big enough for the entry; a group
// with many members needs more than the usual size, so grow it a few times.
constexpr std::size_t kFirstBuffer = 4096;
// Nine tries in all, from 4096 bytes up to 4096 * 2^8 = 1 MiB.
constexpr int kBufferDoublings = 8;

std::optional<gid_t> groupNamed(const std::string& name) {
    std::vector<char> buffer(kFirstBuffer);
    for (int attempt = 0; attempt <= kBufferDoublings; ++attempt) {
        group entry{};
        group* found = nullptr;
        const int error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (error == 0) return found ? std::optional<gid_t>(found->gr_gid) : std::nullopt;
        if (error != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
}

struct UserEntry {
    std::string name;
    gid_t primaryGroup = 0;
};

std::optional<UserEntry> userWithId(uid_t uid) {
    std::vector<char> buffer(kFirstBuffer);
    for (int attempt = 0; attempt <= kBufferDoublings; ++attempt) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        // The entry's strings point into the local buffer, so the name is copied before it goes.
        if (error == 0) return found ? std::optional<UserEntry>(UserEntry{found->pw_name, found->pw_gid}) : std::nullopt;
        if (error != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
}

} // namespace

std::optional<gid_t> groupId(const std::string& nameOrNumber) {
    if (nameOrNumber.empty()) return std::nullopt;
    if (auto named = groupNamed(nameOrNumber)) return named;
    const auto number = parseWhole<gid_t>(nameOrNumber);
    // The id with all bits set is what chown takes as "leave the group alone", so it can't name a
    // group.
    if (!number || *number == static_cast<gid_t>(-1)) return std::nullopt;
    return number;
}

bool userInGroup(uid_t uid, gid_t group) {
    const auto user = userWithId(uid);
    if (!user) return false;
    if (user->primaryGroup == group) return true;
    // getgrouplist says how many groups there are when the list is too short.
    int count = 32;
    std::vector<gid_t> groups;
    for (int attempt = 0; attempt < 2; ++attempt) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(user->name.c_str(), user->primaryGroup, groups.data(), &count) >= 0) {
            // Drops the unused zero-filled slots, which would otherwise match group 0.
            groups.resize(static_cast<std::size_t>(count));
            return std::ranges::find(groups, group) != groups.end();
        }
    }
    return false;
}

} // namespace velmora
