// SafeMove.h: the one way the engine moves an item into or out of its keeping.
//
// moveExpected() is the verified move every engine move goes through, the
// Trash movers' included: the entry must be the expected item, by identity
// and mark (Safety/EntryMark.h), just before the exclusive rename (looked at
// through the folder's descriptor), and the entry that arrived must still be
// that item just after it. An entry swapped
// in between goes back where it stood, never over anything that came since,
// and the move fails as changedSincePlan; a record can then never name an
// entry that is not the planned one. Should its place have been taken
// meanwhile, it stays where it arrived and the move throws StrandedEntry, so
// the engine records it there: nothing it keeps may go unnamed. What the
// look after the rename read of the entry is answered (or carried by the
// StrandedEntry), so the caller records the birth of the very entry it
// proved (Safety/StoredItem.h). An entry known by its generation rather than
// its birth is held from the look before the rename to the look after it,
// its generation read once, through the hold (Platform/HeldEntry.h): while
// it is held its inode cannot pass to a newcomer, so what arrived is told by
// its identity.
//
// safeMove() renames the entry at `from` to `to` by moveExpected(). Both
// parent folders are opened without following a final link, and the kernel
// must still know them under the texts given (after NFC and lower-casing),
// so a folder swapped for a link anywhere on the way is refused. Throws
// SafetyError: changedSincePlan, destinationExists, or system with
// "otevření složky", "otevření cíle" or "přesun" and the error's Czech phrase,
// or StrandedEntry with the full path in the destination folder.
#pragma once

#include "Platform/ExclusiveRename.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileInfo.h"
#include "Platform/HeldEntry.h"
#include "Safety/EntryMark.h"
#include "Safety/SafetyError.h"
#include "Support/Error.h"

#include <fcntl.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// How the movers open the folders they move between: never through a final link.
inline constexpr int kMoveFolderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// An entry swapped in for the item that arrived and could not go back: it
// stays at `path` and is not ours to delete. Explained as changedSincePlan.
class StrandedEntry final : public Error {
public:
    StrandedEntry(std::string path, FileInfo entry) : m_path(std::move(path)), m_entry(entry) {}

    // Where the entry stays: the full path, or the name within the
    // destination folder as moveExpected() throws it.
    [[nodiscard]] const std::string& path() const { return m_path; }
    // What was read of it where it stays.
    [[nodiscard]] const FileInfo& entry() const { return m_entry; }
    [[nodiscard]] const FileIdentity& identity() const { return m_entry.identity; }

    [[nodiscard]] std::string explanation() const override;
    [[nodiscard]] std::string technicalDescription() const override;

private:
    std::string m_path;
    FileInfo m_entry;
};

// SafetyError::system for a step of a move that failed with the errno
// `error`: the step's localized name, ": " and the error's phrase
// (Support/ErrorPhrase.h).
[[nodiscard]] SafetyError moveFailure(std::string_view step, int error);

// Both answer what was read of the item where it arrived.
FileInfo safeMove(const std::string& from, const std::string& to, const FileIdentity& expecting,
                  const EntryMark& mark);
// safeMove() into a folder the caller has opened as kMoveFolderFlags do and
// proved to be `toFolder` (an operation that moves many items into one
// place opens it once); the source folder is opened and proved each time.
// An entry the caller holds since its own look read the entry's mark
// (`held`, as PathGuard's check with a hold keeps it) must still bear
// `mark` there and need then only show under its name before the rename:
// it is held on to the look after it, and its generation is not read again.
FileInfo safeMoveInto(const std::string& from, int toFd, const std::string& toFolder, const std::string& toName,
                      const FileIdentity& expecting, const EntryMark& mark, std::optional<HeldLook> held);

// An item moved by moveExpected(): its name in the destination folder, and
// what the look that proved it there read of it.
struct MovedEntry {
    std::string name;
    FileInfo entry;
};

// Moves the entry `name` of the open folder `fromFd` into the open folder
// `toFd` under the first free candidate name (at most `tries`) and answers
// the name taken with what was read of the item there. Throws
// SafetyError::changedSincePlan when the entry is not `expecting`, bearing
// `mark`, before or after the rename (StrandedEntry with its name in `toFd` when the entry
// that arrived cannot go back), std::system_error with the rename's errno
// when it fails (EEXIST once every candidate was taken).
[[nodiscard]] MovedEntry moveExpected(int fromFd, const std::string& name, int toFd, const CandidateName& candidate,
                                      int tries, const FileIdentity& expecting, const EntryMark& mark);

} // namespace velmora
