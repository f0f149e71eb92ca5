// DefaultFacilities.h: the real outside facilities a Model uses unless told otherwise.
//
// Each call makes a new instance: the helper client over the helper's
// socket, the systemd registry, the desktop workspace and the folder dialog.
#pragma once

#include <memory>

namespace velmora {

class FolderPicker;
class HelperRegistry;
class SystemService;
class Workspace;

[[nodiscard]] std::shared_ptr<SystemService> defaultSystemService();
[[nodiscard]] std::shared_ptr<HelperRegistry> defaultHelperRegistry();
[[nodiscard]] std::shared_ptr<Workspace> defaultWorkspace();
[[nodiscard]] std::shared_ptr<FolderPicker> defaultFolderPicker();

} // namespace velmora
