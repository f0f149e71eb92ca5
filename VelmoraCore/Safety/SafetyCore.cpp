#include "Safety/SafetyCore.h"

#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Safety/SafetyError.h"
#include "Support/Localization.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <system_error>

namespace velmora {
namespace {

// Creates the quarantine and answers its canonical path. Every folder made on
// the way is private (0700), the data folder too when it is new; folders that
// exist are kept as they are.
std::string makeQuarantine(const std::string& dataDir) {
    const std::string folder = dataDir + "/Quarantine";
    std::string made = folder.starts_with('/') ? "" : ".";
    for (const std::string& part : pathComponents(folder)) {
        made += "/" + part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            throw std::system_error(error, std::generic_category(), "Karanténa " + made);
        }
    }
    const UniqueFd fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const auto real = fd ? realPath(fd.get()) : std::nullopt;
    if (!real) throw SafetyError::system(localized("Karanténa není dostupná"));
    return *real;
}

} // namespace

SafetyCore::SafetyCore(PathGuard guard, Mode mode, const std::string& dataDir, std::shared_ptr<const Trashing> trasher,
                       std::optional<std::string> trashRoot, Clock now)
    : m_guard(std::move(guard)),
      m_mode(mode),
      m_trasher(std::move(trasher)),
      m_now(std::move(now)),
      m_quarantineRoot(makeQuarantine(dataDir)),
      m_trashRoot(trashRoot ? std::move(*trashRoot) : m_guard.home() + "/.Trash"),
      m_log(dataDir + "/operations.jsonl") {}

void SafetyCore::requireLive() const {
    if (m_mode != Mode::live) throw SafetyError::dryRunOnly();
}

void SafetyCore::admitPlan(const Uuid& id, Date created) {
    requireLive();
    // A plan is used up by its first live attempt, even one refused as expired.
    if (m_openPlans.erase(id) == 0) throw SafetyError::unknownPlan();
    const double age = std::chrono::duration<double>(now() - created).count();
    // A plan dated in the future is as stale as one from the past.
    if (!(std::fabs(age) <= planLifetime)) throw SafetyError::planExpired();
}

std::optional<LogRecord> SafetyCore::currentRecord(const Uuid& id) const {
    for (LogRecord& record : m_log.current())
        if (record.id == id) return std::move(record);
    return std::nullopt;
}

} // namespace velmora
