#include "Safety/FolderTrash.h"

#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserTrash.h"
#include "Platform/Uuid.h"
#include "Safety/SafeMove.h"
#include "Safety/SafetyError.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <fcntl.h>

#include <system_error>

namespace velmora {
namespace {

std::string folderTrashName(const std::string& name, int n) {
    std::string prefixed = Uuid::random().text() + "-" + name;
    return prefixed.size() <= kMaxNameLength ? prefixed : trashCandidateName(name, n);
}

} // namespace

TrashedItem FolderTrash::trash(const std::string& path, const FileIdentity& expecting, const EntryMark& mark) const {
    const std::string parent = parentPath(path);
    const UniqueFd from{::open(parent.c_str(), kMoveFolderFlags)};
    // The root is the caller's own setting, so a link to it is followed; the
    // answer names the folder reached, as the engine later opens it link-free.
    const UniqueFd root{::open(m_root.c_str(), kMoveFolderFlags & ~O_NOFOLLOW)};
    if (!from || !root) throw SafetyError::system("koš");
    // O_NOFOLLOW guards only the last component; a link higher up shows as another kernel path.
    const auto opened = realPath(from.get());
    if (!opened || normalized(*opened) != normalized(parent)) throw SafetyError::changedSincePlan();

    const std::string name = lastPathComponent(path);
    const std::string held = realPath(root.get()).value_or(m_root);
    // What already lies in the Trash would only be renamed there, and nothing would come free.
    if (hasPathPrefix(*opened + "/" + name, held)) throw SafetyError::refused(Refusal::alreadyInTrash());
    try {
        const auto candidate = [&](int n) { return folderTrashName(name, n); };
        const MovedEntry moved = moveExpected(from.get(), name, root.get(), candidate, kTrashCandidates,
                                                 expecting, mark);
        return TrashedItem{held + "/" + moved.name, moved.entry};
    } catch (const StrandedEntry& stranded) {
        throw StrandedEntry(held + "/" + stranded.path(), stranded.entry());
    } catch (const std::system_error&) {
        throw SafetyError::system("koš");
    }
}

} // namespace velmora
