/*
 * Ties each service interface to its concrete class in one place, so the header manages with
 * forward declarations and names none of the concrete types; the systemd registry is also handed
 * systemRunner.
 */
#include "Services/DefaultFacilities.h"

#include "Services/DesktopWorkspace.h"
#include "Services/DialogFolderPicker.h"
#include "Services/SystemdHelperRegistry.h"
#include "Services/XPCSystemService.h"

namespace velmora {

std::shared_ptr<SystemService> defaultSystemService() { return std::make_shared<XPCSystemService>(); }
std::shared_ptr<HelperRegistry> defaultHelperRegistry() {
    return std::make_shared<SystemdHelperRegistry>(systemRunner);
}
std::shared_ptr<Workspace> defaultWorkspace() { return std::make_shared<DesktopWorkspace>(); }
std::shared_ptr<FolderPicker> defaultFolderPicker() { return std::make_shared<DialogFolderPicker>(); }

} // namespace velmora
