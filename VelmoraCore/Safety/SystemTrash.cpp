#include "Safety/SystemTrash.h"

#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserTrash.h"
#include "Safety/SafeMove.h"
#include "Safety/SafetyError.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace velmora {

TrashedItem SystemTrash::trash(const std::string& path, const FileIdentity& expecting, const EntryMark& mark) const {
    const std::string parent = parentPath(path);
    const UniqueFd from{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!from) throw std::system_error(errno, std::generic_category());
    // O_NOFOLLOW guards only the last component; a link higher up shows as another kernel path.
    const auto opened = realPath(from.get());
    if (!opened || normalized(*opened) != normalized(parent)) throw SafetyError::changedSincePlan();

    const auto trash = openTrashFolder(m_trashFolder);
    if (!trash) throw std::system_error(trash.error());
    const std::string name = lastPathComponent(path);
    const std::string held = realPath(trash->get()).value_or(m_trashFolder);
    // What already lies in the Trash would only be renamed there, and nothing would come free.
    if (hasPathPrefix(*opened + "/" + name, held)) throw SafetyError::refused(Refusal::alreadyInTrash());
    try {
        const auto candidate = [&](int n) { return trashCandidateName(name, n); };
        const MovedEntry moved = moveExpected(from.get(), name, trash->get(), candidate, kTrashCandidates,
                                                 expecting, mark);
        return TrashedItem{held + "/" + moved.name, moved.entry};
    } catch (const StrandedEntry& stranded) {
        throw StrandedEntry(held + "/" + stranded.path(), stranded.entry());
    }
}

} // namespace velmora
