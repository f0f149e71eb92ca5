#include "Safety/SafeMove.h"

#include "Platform/FileInfo.h"
#include "Platform/FileStatus.h"
#include "Platform/HeldEntry.h"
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

// The expected entry, looked at before its move: held when its mark is a
// generation, which is then read once, through the hold. A look by name
// shows a birth itself, so an entry that has one is not held.
struct Expected {
    FileInfo info;
    std::optional<HeldLook> held;
};

// An entry the caller holds already (`heldBefore`) need only show under its
// name: its mark is the one read through that hold.
std::optional<Expected> lookBeforeTheMove(int folderFd, const std::string& name, const FileIdentity& expecting,
                                          const EntryMark& mark, std::optional<HeldLook> heldBefore) {
    if (heldBefore && (heldBefore->info.identity != expecting || !bearsMark(heldBefore->info, mark)))
        return std::nullopt;
    const auto shown = entryStatus(folderFd, name);
    if (!shown || shown->info.identity != expecting) return std::nullopt;
    if (heldBefore) {
        FileInfo info = heldBefore->info;
        return Expected{std::move(info), std::move(heldBefore)};
    }
    if (shown->info.born) {
        if (!bearsMark(shown->info, mark)) return std::nullopt;
        return Expected{shown->info, std::nullopt};
    }
    auto held = holdAndLook(folderFd, name, *shown);
    if (!held || held->info.identity != expecting || !bearsMark(held->info, mark)) return std::nullopt;
    FileInfo info = held->info;
    return Expected{std::move(info), std::move(held)};
}

// What arrived under `name` of `folderFd`, when it is the entry looked at
// before the move. A held entry's inode cannot pass to another entry while
// it is held, so its identity alone tells it, and its mark is the one read
// through the hold; any other is told by its identity and its mark.
std::optional<FileInfo> arrivedExpected(int folderFd, const std::string& name, const Expected& before,
                                        const EntryMark& mark) {
    if (!before.held) return expectedEntry(folderFd, name, before.info.identity, mark);
    const auto shown = entryStatus(folderFd, name);
    if (!shown || shown->info.identity != before.info.identity) return std::nullopt;
    FileInfo arrived = shown->info;
    arrived.born = before.info.born;
    arrived.generation = before.info.generation;
    return arrived;
}

// moveExpected() of an entry the caller may hold already.
MovedEntry moveLookedAt(int fromFd, const std::string& name, int toFd, const CandidateName& candidate, int tries,
                        const FileIdentity& expecting, const EntryMark& mark, std::optional<HeldLook> held) {
    const auto before = lookBeforeTheMove(fromFd, name, expecting, mark, std::move(held));
    if (!before) throw SafetyError::changedSincePlan();
    const auto moved = renameToFreeName(fromFd, name, toFd, candidate, tries);
    if (!moved) throw std::system_error(moved.error());
    if (auto arrived = arrivedExpected(toFd, *moved, *before, mark)) return MovedEntry{*moved, *arrived};
    // Another entry took the item's place between the check and the rename.
    // It is not ours to keep; should its place be taken meanwhile, it stays
    // where it arrived rather than replace anything, and the caller records it.
    if (renameExclusive(toFd, *moved, fromFd, name) != 0)
        if (const auto left = fileInfo(toFd, *moved)) throw StrandedEntry(*moved, *left);
    throw SafetyError::changedSincePlan();
}

// Both folders are open and proved; the errors as safeMove() throws them.
FileInfo moveBetween(int fromFd, const std::string& fromName, int toFd, const std::string& toFolder,
                     const std::string& toName, const FileIdentity& expecting, const EntryMark& mark,
                     std::optional<HeldLook> held) {
    try {
        return moveLookedAt(fromFd, fromName, toFd, [&](int) { return toName; }, 1, expecting, mark, std::move(held))
            .entry;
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
    return moveLookedAt(fromFd, name, toFd, candidate, tries, expecting, mark, std::nullopt);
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
                       expecting, mark, std::nullopt);
}

FileInfo safeMoveInto(const std::string& from, int toFd, const std::string& toFolder, const std::string& toName,
                      const FileIdentity& expecting, const EntryMark& mark, std::optional<HeldLook> held) {
    const std::string fromFolder = parentPath(from);
    const UniqueFd source{::open(fromFolder.c_str(), kMoveFolderFlags)};
    if (!source) throw moveFailure("otevření složky", errno);
    if (!knownAs(source.get(), fromFolder)) throw SafetyError::changedSincePlan();
    return moveBetween(source.get(), lastPathComponent(from), toFd, toFolder, toName, expecting, mark,
                       std::move(held));
}

} // namespace velmora
