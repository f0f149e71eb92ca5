// EngineSandbox.h: a self-test sandbox with a hand-set clock, for the engine's tests.
//
// Each test gets a fresh Fixture (a throw-away home with the six samples) and
// a clock that moves only when the test says so. It starts an hour ahead of
// the wall clock, in whole seconds as the journal keeps them: the engine
// must never need its clock to agree with the file system's.
// Helpers read the journal back as phases and build requests.
#pragma once

#include "Safety/Fixture.h"
#include "Platform/FileInfo.h"
#include "Safety/SafetyCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class EngineSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.emplace();
        clockNow = start();
    }
    void TearDown() override { fixture.reset(); }

    static Date start() { return std::chrono::floor<std::chrono::seconds>(systemNow()) + std::chrono::hours(1); }

    Clock clock() {
        return [this] { return clockNow; };
    }
    std::unique_ptr<SafetyCore> core(Mode mode = Mode::live, std::vector<std::string> exclusions = {},
                                     std::shared_ptr<const Trashing> trasher = nullptr) {
        return fixture->core(mode, std::move(exclusions), std::move(trasher), clock());
    }
    std::string path(const std::string& relative) const { return fixture->path(relative); }

    static CleanupRequest request(const std::string& path, Destination destination = Destination::quarantine,
                                  std::optional<TwinProof> twin = std::nullopt) {
        return CleanupRequest{path, "test", destination, std::move(twin)};
    }

    // The phases journalled for one operation, in file order.
    static std::vector<Phase> phases(const SafetyCore& engine, const Uuid& id) {
        std::vector<Phase> out;
        for (const LogRecord& record : engine.log().records())
            if (record.id == id) out.push_back(record.phase);
        return out;
    }
    static std::optional<LogRecord> latest(const SafetyCore& engine, const Uuid& id) {
        for (const LogRecord& record : engine.log().current())
            if (record.id == id) return record;
        return std::nullopt;
    }
    static bool exists(const std::string& path) { return fileInfo(path).has_value(); }

    std::optional<Fixture> fixture;
    Date clockNow;
};

} // namespace velmora::test
