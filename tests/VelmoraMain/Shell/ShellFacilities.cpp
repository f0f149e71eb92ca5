/*
 * Hands a model fixed answers in place of the machine's, each given at once without starting a
 * process. The registry, the runner and the disk access check ignore their input, so repeated
 * calls give equal results, while the desktop keeps a record.
 */
#include "VelmoraMain/Shell/ShellFacilities.h"

#include "Services/HelperRegistry.h"

namespace velmora {

namespace {

class MissingHelper : public HelperRegistry {
public:
    [[nodiscard]] HelperState status() const override { return HelperState::missing; }
    [[nodiscard]] std::optional<std::string> registerHelper() override { return "missing"; }
    [[nodiscard]] std::optional<std::string> unregisterHelper() override { return "missing"; }
    void openApprovalSettings() override {}
};

} // namespace

Date fixedNow() { return Date{std::chrono::seconds(1'780'000'000)}; }

ModelFacilities shellFacilities(std::shared_ptr<RecordingDesktop> desktop) {
    ModelFacilities facilities;
    facilities.registry = std::make_shared<MissingHelper>();
    // With null a fresh desktop is made, so workspace is set either way.
    facilities.workspace = desktop ? std::move(desktop) : std::make_shared<RecordingDesktop>();
    facilities.clock = fixedNow;
    facilities.fullDiskAccess = [] { return true; };
    facilities.runner = [](const std::string&, const std::vector<std::string>&) { return RunResult{-1, "no programs in shell tests"}; };
    return facilities;
}

} // namespace velmora
