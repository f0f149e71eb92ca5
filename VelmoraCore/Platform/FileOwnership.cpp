/*
 * Turns one stat or lstat answer into an Ownership, whose predicates test the stored mode and
 * owner without asking the disk again.
 */
#include "Platform/FileOwnership.h"

#include "Platform/FileStatus.h"

#include <sys/stat.h>

namespace velmora {
namespace {

Ownership fromStat(const struct stat& status) {
    // Packed by the same deviceNumber() as statEntry() uses, so both give an entry the same device
    // number.
    return Ownership{FileIdentity{deviceNumber(status.st_dev), status.st_ino}, status.st_uid, status.st_mode};
}

} // namespace

bool Ownership::isDirectory() const { return S_ISDIR(mode); }
bool Ownership::isRegularFile() const { return S_ISREG(mode); }
bool Ownership::isSocket() const { return S_ISSOCK(mode); }
// Root's 0755 passes and 0775 fails; Linux shows links as 0777, so a link from entryOwnership()
// fails too.
bool Ownership::isRootControlled() const { return owner == 0 && (mode & (S_IWGRP | S_IWOTH)) == 0; }

std::optional<Ownership> ownership(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return fromStat(status);
}

std::optional<Ownership> entryOwnership(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return fromStat(status);
}

} // namespace velmora
