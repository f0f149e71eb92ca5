// The login and background items: listing them and switching one.
#include "Model/Model.h"

#include "Model/WorkPool.h"
#include "Support/Error.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<> Model::loadStartup() {
    const QPointer<Model> alive(this);
    QFuture<std::vector<StartupItem>> listing = QtConcurrent::run(workPool(), [store = startupStore()] { return store.items(); });
    std::vector<StartupItem> items = co_await listing;
    if (!alive) co_return;
    setStartup(std::move(items));
}

QCoro::Task<> Model::setStartup(StartupItem item, bool enabled) {
    if (m_startupSwitching.contains(item.path)) co_return;
    setError(std::nullopt);
    setMessage(std::nullopt);
    Switches under = m_startupSwitching;
    under.emplace(item.path, enabled);
    setStartupSwitching(std::move(under));
    // launchctl runs here, so the switch happens on a worker thread.
    QFuture<std::optional<std::string>> switching =
        QtConcurrent::run(workPool(), [store = startupStore(), item, enabled]() -> std::optional<std::string> {
            try {
                store.set(item, enabled);
                return std::nullopt;
            } catch (const std::exception& error) {
                return userDescription(error);
            }
        });
    const QPointer<Model> alive(this);
    const std::optional<std::string> failure = co_await switching;
    if (!alive) co_return;
    if (failure)
        setError(tr("Změna se nepovedla: %1").arg(QString::fromStdString(*failure)));
    else
        setMessage((enabled ? tr("Zapnuto: %1") : tr("Vypnuto: %1")).arg(QString::fromStdString(item.label)));
    QCoro::Task<> reload = loadStartup();
    co_await std::move(reload);
    // The item is free again only once the list shows its new state.
    if (!alive) co_return;
    Switches left = m_startupSwitching;
    left.erase(item.path);
    setStartupSwitching(std::move(left));
}

} // namespace velmora
