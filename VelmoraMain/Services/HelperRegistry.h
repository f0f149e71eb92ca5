// HelperRegistry.h: the service manager's registration of the privileged helper.
//
// status() reads the registration and never fails. registerHelper() and
// unregisterHelper() change it and may wait for a person (an administrator
// prompt), so they block the calling thread and must never run on the main
// thread; each answers nothing on success or the failure's description.
// openApprovalSettings() shows where the user approves the helper, where the
// platform has such a place.
#pragma once

#include "Services/HelperState.h"

#include <optional>
#include <string>

namespace velmora {

class HelperRegistry {
public:
    virtual ~HelperRegistry() = default;

    [[nodiscard]] virtual HelperState status() const = 0;
    [[nodiscard]] virtual std::optional<std::string> registerHelper() = 0;
    [[nodiscard]] virtual std::optional<std::string> unregisterHelper() = 0;
    virtual void openApprovalSettings() = 0;
};

} // namespace velmora
