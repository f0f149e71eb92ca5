// Registering and unregistering the helper with the service manager.
//
// Registration may wait for an administrator to answer a prompt, so it runs
// on a worker thread and the window keeps responding meanwhile. Futures are
// named before they are awaited: g++ 12 mishandles temporaries with
// destructors inside a co_await expression (a lambda's captures were destroyed twice).
#include "Model/Model.h"

#include "Model/WorkPool.h"
#include "Services/HelperRegistry.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<std::optional<std::string>> Model::registerHelper() {
    QFuture<std::optional<std::string>> registering =
        QtConcurrent::run(workPool(), [registry = m_registry] { return registry->registerHelper(); });
    co_return co_await registering;
}

QCoro::Task<std::optional<std::string>> Model::unregisterHelper() {
    QFuture<std::optional<std::string>> unregistering =
        QtConcurrent::run(workPool(), [registry = m_registry] { return registry->unregisterHelper(); });
    co_return co_await unregistering;
}

} // namespace velmora
