#include "Safety/SafeMove.h"

#include "Platform/ExclusiveRename.h"
#include "Platform/KernelPath.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Platform/FileInfo.h"
#include "Safety/SafetyError.h"
#include "Support/Localization.h"
#include "Support/PathText.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

SafetyError systemFailure(std::string_view what, int error) {
    return SafetyError::system(localized(what) + ": " + std::strerror(error));
}

bool knownAs(int fd, const std::string& path) {
    const auto real = realPath(fd);
    return real && normalized(*real) == normalized(path);
}

} // namespace

void safeMove(const std::string& from, const std::string& to, const FileIdentity& expecting) {
    const std::string fromFolder = parentPath(from);
    const std::string toFolder = parentPath(to);

    const UniqueFd source{::open(fromFolder.c_str(), kFolderFlags)};
    if (!source) throw systemFailure("otevření složky", errno);
    const UniqueFd target{::open(toFolder.c_str(), kFolderFlags)};
    if (!target) throw systemFailure("otevření cíle", errno);

    if (!knownAs(source.get(), fromFolder) || !knownAs(target.get(), toFolder)) throw SafetyError::changedSincePlan();
    const std::string fromName = lastPathComponent(from);
    const auto item = fileInfo(source.get(), fromName);
    if (!item || item->identity != expecting) throw SafetyError::changedSincePlan();

    const int error = renameExclusive(source.get(), fromName, target.get(), lastPathComponent(to));
    if (error == EEXIST) throw SafetyError::destinationExists();
    if (error != 0) throw systemFailure("přesun", error);
}

} // namespace velmora
