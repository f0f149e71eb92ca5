#include "Services/DefaultFacilities.h"

#include "Services/FolderPicker.h"
#include "Services/HelperRegistry.h"
#include "Services/SystemService.h"
#include "Services/Workspace.h"

namespace velmora {

std::shared_ptr<SystemService> defaultSystemService() { return nullptr; }
std::shared_ptr<HelperRegistry> defaultHelperRegistry() { return nullptr; }
std::shared_ptr<Workspace> defaultWorkspace() { return nullptr; }
std::shared_ptr<FolderPicker> defaultFolderPicker() { return nullptr; }

} // namespace velmora
