// The login and background items: listing them and switching one.
#include "Model/Model.h"

#include "Support/Error.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<> Model::loadStartup() {
    const Startup store = startupStore();
    std::vector<StartupItem> items = co_await QtConcurrent::run([store] { return store.items(); });
    setStartup(std::move(items));
}

QCoro::Task<> Model::setStartup(StartupItem item, bool enabled) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    const Startup store = startupStore();
    // launchctl runs here, so the switch happens on a worker thread.
    std::optional<std::string> failure =
        co_await QtConcurrent::run([store, item, enabled]() -> std::optional<std::string> {
            try {
                store.set(item, enabled);
                return std::nullopt;
            } catch (const std::exception& error) {
                return userDescription(error);
            }
        });
    if (failure)
        setError(tr("Změna se nepovedla: %1").arg(QString::fromStdString(*failure)));
    else
        setMessage((enabled ? tr("Zapnuto: %1") : tr("Vypnuto: %1")).arg(QString::fromStdString(item.label)));
    co_await loadStartup();
}

} // namespace velmora
