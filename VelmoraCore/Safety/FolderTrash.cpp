#include "Safety/FolderTrash.h"

#include "Platform/ExclusiveRename.h"
#include "Platform/Uuid.h"
#include "Safety/SafetyError.h"
#include "Support/PathText.h"

#include <fcntl.h>

namespace velmora {

std::string FolderTrash::trash(const std::string& path) const {
    const std::string destination = m_root + "/" + Uuid::random().text() + "-" + lastPathComponent(path);
    if (renameExclusive(AT_FDCWD, path, AT_FDCWD, destination) != 0) throw SafetyError::system("koš");
    return destination;
}

} // namespace velmora
