#include "Safety/SafeMove.h"

#include "Platform/FileInfo.h"
#include "Platform/FileStatus.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Safety/SafetyError.h"
#include "Support/ErrorPhrase.h"
#include "Support/Localization.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace velmora {
namespace {

bool knownAs(int fd, const std::string& path) {
    const auto real = realPath(fd);
    return real && (*real == path || normalized(*real) == normalized(path));
}

// The entry, when it is the expected one.
std::optional<FileInfo> expectedEntry(int folderFd, const std::string& name, const FileIdentity& expecting,
                                      const EntryMark& mark) {
    auto info = fileInfo(folderFd, name);
    if (!info || info->identity != expecting || !bearsMark(*info, mark)) return std::nullopt;
    return info;
}

// Both folders are open and proved; the errors as safeMove() throws them.
FileInfo moveBetween(int fromFd, const std::string& fromName, int toFd, const std::string& toFolder,
                     const std::string& toName, const FileIdentity& expecting, const EntryMark& mark) {
    try {
        return moveExpected(fromFd, fromName, toFd, [&](int) { return toName; }, 1, expecting, mark).entry;
    } catch (const StrandedEntry& stranded) {
        throw StrandedEntry(toFolder + "/" + stranded.path(), stranded.entry());
    } catch (const std::system_error& failure) {
        if (failure.code().value() == EEXIST) throw SafetyError::destinationExists();
        throw moveFailure("přesun", failure.code().value());
    }
}

} // namespace

MovedEntry moveExpected(int fromFd, const std::string& name, int toFd, const CandidateName& candidate, int tries,
                        const FileIdentity& expecting, const EntryMark& mark) {
    if (!expectedEntry(fromFd, name, expecting, mark)) throw SafetyError::changedSincePlan();
    const auto moved = renameToFreeName(fromFd, name, toFd, candidate, tries);
    if (!moved) throw std::system_error(moved.error());
    if (auto arrived = expectedEntry(toFd, *moved, expecting, mark)) return MovedEntry{*moved, *arrived};
    // Another entry took the item's place between the check and the rename.
    // It is not ours to keep; should its place be taken meanwhile, it stays
    // where it arrived rather than replace anything, and the caller records it.
    if (renameExclusive(toFd, *moved, fromFd, name) != 0)
        if (const auto left = fileInfo(toFd, *moved)) throw StrandedEntry(*moved, *left);
    throw SafetyError::changedSincePlan();
}

SafetyError moveFailure(std::string_view step, int error) {
    return SafetyError::system(localized(step) + ": " + errorPhrase(error));
}

std::string StrandedEntry::explanation() const { return SafetyError::changedSincePlan().explanation(); }

std::string StrandedEntry::technicalDescription() const { return SafetyError::changedSincePlan().technicalDescription(); }

FileInfo safeMove(const std::string& from, const std::string& to, const FileIdentity& expecting,
                  const EntryMark& mark) {
    const std::string fromFolder = parentPath(from);
    const std::string toFolder = parentPath(to);

    const UniqueFd source{::open(fromFolder.c_str(), kMoveFolderFlags)};
    if (!source) throw moveFailure("otevření složky", errno);
    const UniqueFd target{::open(toFolder.c_str(), kMoveFolderFlags)};
    if (!target) throw moveFailure("otevření cíle", errno);

    if (!knownAs(source.get(), fromFolder) || !knownAs(target.get(), toFolder)) throw SafetyError::changedSincePlan();
    return moveBetween(source.get(), lastPathComponent(from), target.get(), toFolder, lastPathComponent(to),
                       expecting, mark);
}

FileInfo safeMoveInto(const std::string& from, int toFd, const std::string& toFolder, const std::string& toName,
                      const FileIdentity& expecting, const EntryMark& mark) {
    const std::string fromFolder = parentPath(from);
    const UniqueFd source{::open(fromFolder.c_str(), kMoveFolderFlags)};
    if (!source) throw moveFailure("otevření složky", errno);
    if (!knownAs(source.get(), fromFolder)) throw SafetyError::changedSincePlan();
    return moveBetween(source.get(), lastPathComponent(from), toFd, toFolder, toName, expecting, mark);
}

} // namespace velmora
