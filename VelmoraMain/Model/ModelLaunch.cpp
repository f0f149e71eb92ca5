// The engine's construction, the running applications, the helper's state
// and the launch sequence.
#include "Model/Model.h"

#include "Model/WorkPool.h"
#include "Safety/Exclusions.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"
#include "Services/HelperRegistry.h"
#include "Services/SystemService.h"
#include "Services/Workspace.h"
#include "Support/DamagedFile.h"
#include "Support/Error.h"

#include <QCoroFuture>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <expected>
#include <system_error>

namespace velmora {

std::vector<std::string> Model::readExclusions() {
    try {
        std::vector<std::string> list = Exclusions(dataDir()).load();
        setExclusionsDamage(std::nullopt);
        return list;
    } catch (const DamagedFile& damage) {
        setExclusionsDamage(QString::fromStdString(damage.explanation()));
        throw damage.advising(tr("Ve Výjimkách ho můžeš odložit a začít nový seznam.").toStdString());
    } catch (const std::system_error& error) {
        // A file its user may not read stops the launch as a damaged one
        // does, and is set aside the same way: a rename reads nothing.
        if (error.code() != std::errc::permission_denied && error.code() != std::errc::operation_not_permitted) {
            setExclusionsDamage(std::nullopt);
            throw;
        }
        const std::string unread = userDescription(error) + ".";
        setExclusionsDamage(QString::fromStdString(unread));
        throw SafetyError::system(unread + " " + tr("Ve Výjimkách ho můžeš odložit a začít nový seznam.").toStdString());
    } catch (...) {
        setExclusionsDamage(std::nullopt);
        throw;
    }
}

std::shared_ptr<SafetyCore> Model::makeCore() {
    requireMainThread();
    setExclusions(readExclusions());
    std::shared_ptr<SafetyCore> core;
    if (m_fixture)
        core = m_fixture->core(Mode::live, m_exclusions, nullptr, m_clock);
    else
        core = std::make_shared<SafetyCore>(pathGuard(), Mode::live, dataDir(),
                                            std::make_shared<SystemTrash>(m_home + "/.Trash"), std::nullopt, m_clock);
    setCore(core);
    return core;
}

std::shared_ptr<SafetyCore> Model::makeCoreOrReport() {
    try {
        return makeCore();
    } catch (const std::exception& error) {
        setError(QString::fromStdString(userDescription(error)));
        return nullptr;
    }
}

void Model::clearBeforePlanning() {
    setError(std::nullopt);
    setMessage(std::nullopt);
    setSkippedRunning({});
    setUninstalling(std::nullopt);
}

void Model::refreshRunning() {
    Paths identifiers;
    for (const RunningApplication& app : m_workspace->runningApplications())
        if (app.bundleIdentifier) identifiers.insert(*app.bundleIdentifier);
    setRunning(std::move(identifiers));
}

void Model::refreshHelperState() { setHelper(m_fixture ? HelperState::on : m_registry->status()); }

QCoro::Task<> Model::start() {
    // The history is on its way from the first step: each step before its
    // read may stop the launch, and then nothing is.
    beginHistoryRead();
    const QPointer<Model> alive(this);
    const auto ended = qScopeGuard([this, alive] {
        if (alive) endHistoryRead();
    });
    auto fail = [this](const std::exception& error) {
        setError(tr("Start: %1").arg(QString::fromStdString(userDescription(error))));
    };

    std::shared_ptr<SafetyCore> core;
    try {
        core = makeCore();
    } catch (const std::exception& error) {
        fail(error);
        co_return;
    }

    // The engine serialises its own operations; the main thread stays free meanwhile.
    QFuture<std::expected<int, std::string>> settling = QtConcurrent::run(workPool(), [core]() -> std::expected<int, std::string> {
        try {
            core->reconcile();
            return core->purgeExpired();
        } catch (const std::exception& error) {
            return std::unexpected(userDescription(error));
        }
    });
    const std::expected<int, std::string> purged = co_await settling;
    if (!alive) co_return;
    if (!purged) {
        setError(tr("Start: %1").arg(QString::fromStdString(purged.error())));
        co_return;
    }
    if (*purged > 0) setMessage(tr("Z karantény odstraněno po 30 dnech: %1").arg(*purged));

    QCoro::Task<bool> reading = reloadHistory(core, [this](const std::exception_ptr& error) {
        setError(tr("Start: %1").arg(QString::fromStdString(userDescription(error))));
    });
    if (!co_await std::move(reading)) co_return;

    refreshHelperState();
    // The helper's own expiry is a courtesy: whatever it answers, the launch is done.
    if (m_helper == HelperState::on && !m_fixture) {
        // The copy keeps the client alive should the model go meanwhile.
        const std::shared_ptr<SystemService> service = m_system;
        QCoro::Task<ServiceResult<void>> helperPurge = service->purgeExpired();
        (void)co_await std::move(helperPurge);
    }
}

} // namespace velmora
