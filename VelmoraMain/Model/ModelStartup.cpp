// The login and background items: listing them and switching one.
#include "Model/Model.h"

#include "Support/Error.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<> Model::loadStartup() {
    // A page may drop its model while the list is being read; the result then has nowhere to go.
    const QPointer<Model> self(this);
    QFuture<std::vector<StartupItem>> listing = QtConcurrent::run([store = startupStore()] { return store.items(); });
    std::vector<StartupItem> items = co_await listing;
    if (self) setStartup(std::move(items));
}

QCoro::Task<> Model::setStartup(StartupItem item, bool enabled) {
    setError(std::nullopt);
    setMessage(std::nullopt);
    // launchctl runs here, so the switch happens on a worker thread.
    QFuture<std::optional<std::string>> switching =
        QtConcurrent::run([store = startupStore(), item, enabled]() -> std::optional<std::string> {
            try {
                store.set(item, enabled);
                return std::nullopt;
            } catch (const std::exception& error) {
                return userDescription(error);
            }
        });
    const QPointer<Model> self(this);
    const std::optional<std::string> failure = co_await switching;
    if (!self) co_return;
    if (failure)
        setError(tr("Změna se nepovedla: %1").arg(QString::fromStdString(*failure)));
    else
        setMessage((enabled ? tr("Zapnuto: %1") : tr("Vypnuto: %1")).arg(QString::fromStdString(item.label)));
    QCoro::Task<> reload = loadStartup();
    co_await std::move(reload);
}

} // namespace velmora
