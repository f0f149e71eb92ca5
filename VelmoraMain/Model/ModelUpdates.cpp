// The update check: every installed application asked for a newer version.
//
// The check reads bundles, runs Homebrew and reaches the web, so it runs on
// a worker thread with copies of its inputs; its result is stored back on
// the main thread. The busy flag alone keeps two checks from overlapping.
#include "Model/Model.h"

#include "Model/WorkPool.h"
#include "Updates/UpdateChecker.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<> Model::checkUpdates() {
    if (m_updatesBusy) co_return;
    setUpdatesBusy(true);
    // In the sandbox no Homebrew exists at the brew path, so none is asked.
    const std::string applications = m_fixture ? m_fixture->applications() : "/Applications";
    const std::string brew = m_fixture ? m_home + "/brew" : "/opt/homebrew/bin/brew";
    const UpdateChecker checker(m_home, applications, brew, std::nullopt, std::nullopt, m_runner, m_fetcher);
    QFuture<std::vector<AppUpdate>> checking = QtConcurrent::run(workPool(), [checker] { return checker.check(); });
    const QPointer<Model> alive(this);
    std::vector<AppUpdate> updates = co_await checking;
    if (!alive) co_return;
    setUpdates(std::move(updates));
    setUpdatesChecked(now());
    setUpdatesBusy(false);
}

} // namespace velmora
