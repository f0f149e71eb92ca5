// Fixture.h: the self-test sandbox, a throw-away home for the real engine.
//
// Construction makes "Velmora-test-<UUID>" in the temporary folder with a
// fake home holding every allowed zone and every protected place of the path
// guard (those ending in ".json" or ".plist" excepted), an Applications
// folder and six small samples. pathGuard() and core() hand out a guard and
// an engine that work only inside it: the engine journals into the fake
// home's data folder and, without a trasher, trashes into the fake home's
// ".Trash", never the user's. cleanUp() (also run when the object ends)
// removes the sandbox, but only while its folder's name still begins with
// "Velmora-test-".
#pragma once

#include "Platform/Clock.h"
#include "Safety/PathGuard.h"
#include "Safety/SafetyCore.h"
#include "Safety/Trashing.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class Fixture {
public:
    // Throws the platform's error; a half-built sandbox is removed again.
    // A temporary folder inside a protected place (or a folder the guard
    // protects by its name) throws SafetyError::system naming both, since
    // the sandbox's own guard would refuse everything in it.
    Fixture();
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    [[nodiscard]] const std::string& root() const { return m_root; }
    [[nodiscard]] const std::string& home() const { return m_home; }
    [[nodiscard]] const std::string& applications() const { return m_applications; }
    [[nodiscard]] std::string dataDir() const { return m_home + "/Library/Application Support/Velmora"; }
    [[nodiscard]] std::string trash() const { return m_home + "/.Trash"; }

    // Writes UTF-8 text at a home-relative path (creating its folders); answers the full path.
    std::string write(const std::string& relative, std::string_view text);
    [[nodiscard]] std::string path(const std::string& relative) const { return m_home + "/" + relative; }

    [[nodiscard]] PathGuard pathGuard(std::vector<std::string> exclusions = {}) const;
    // Throws what the engine's construction throws.
    [[nodiscard]] std::unique_ptr<SafetyCore> core(Mode mode, std::vector<std::string> exclusions = {},
                                                   std::shared_ptr<const Trashing> trasher = nullptr,
                                                   Clock now = systemNow) const;

    // Never throws; a second call finds nothing to do.
    void cleanUp() noexcept;

private:
    void refuseProtectedPlace() const;
    void build();

    std::string m_root;
    std::string m_home;
    std::string m_applications;
};

} // namespace velmora
