// TestFacilities.h: a Model's outside world made of doubles only.
//
// No test reaches the real helper, service manager, desktop, web or
// outside programs through a model built with these: the runner fails every
// program unless the test sets its own, the fetcher answers nothing, and
// Full Disk Access counts as granted. Keep the shared pointers to inspect
// the doubles afterwards.
#pragma once

#include "Model/Model.h"
#include "VelmoraMain/Doubles/FakeHelperRegistry.h"
#include "VelmoraMain/Doubles/RecordingFolderPicker.h"
#include "VelmoraMain/Doubles/RecordingSystemService.h"
#include "VelmoraMain/Doubles/RecordingWorkspace.h"

#include <memory>

namespace velmora::test {

struct TestFacilities {
    std::shared_ptr<RecordingSystemService> system = std::make_shared<RecordingSystemService>();
    std::shared_ptr<FakeHelperRegistry> registry = std::make_shared<FakeHelperRegistry>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<RecordingFolderPicker> folderPicker = std::make_shared<RecordingFolderPicker>();
    ProcessRunner runner = [](const std::string& executable, const std::vector<std::string>&) {
        return RunResult{-1, executable + ": not played in this test"};
    };
    bool fullDiskAccess = true;

    // `home` is a throw-away folder for a model without a fixture; never the real one.
    [[nodiscard]] ModelFacilities facilities(std::string home = {}) const {
        ModelFacilities result;
        result.runner = runner;
        result.fetcher = [](const std::string&) { return std::optional<std::string>{}; };
        result.system = system;
        result.registry = registry;
        result.workspace = workspace;
        result.folderPicker = folderPicker;
        result.fullDiskAccess = [granted = fullDiskAccess] { return granted; };
        result.home = std::move(home);
        return result;
    }
};

} // namespace velmora::test
