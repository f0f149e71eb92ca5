// Registering and unregistering the helper with the service manager.
//
// Registration may wait for an administrator to answer a prompt, so it runs
// on a worker thread and the window keeps responding meanwhile.
#include "Model/Model.h"

#include "Services/HelperRegistry.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<std::optional<std::string>> Model::registerHelper() {
    std::shared_ptr<HelperRegistry> registry = m_registry;
    co_return co_await QtConcurrent::run([registry] { return registry->registerHelper(); });
}

QCoro::Task<std::optional<std::string>> Model::unregisterHelper() {
    std::shared_ptr<HelperRegistry> registry = m_registry;
    co_return co_await QtConcurrent::run([registry] { return registry->unregisterHelper(); });
}

} // namespace velmora
