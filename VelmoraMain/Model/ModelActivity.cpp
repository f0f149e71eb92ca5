// The activity operations: the monitor's samples and the Full Disk Access re-test.
#include "Model/Model.h"
#include "Model/WorkPool.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<> Model::refreshMonitor() {
    SystemStats sample = m_statsSource();
    if (m_stats) setCpu(sample.cpu(*m_stats));
    setStats(std::move(sample));
    // ps runs until it has listed every process, so it waits on a worker.
    const QPointer<Model> alive(this);
    QFuture<std::vector<ProcessUsage>> listing =
        QtConcurrent::run(workPool(), [run = m_runner] { return SystemStats::processes(run); });
    std::vector<ProcessUsage> top = co_await listing;
    if (!alive) co_return;
    setTop(std::move(top));
}

void Model::recheckAccess() { setHasFDA(m_accessProbe()); }

void Model::setStatsSource(std::function<SystemStats()> source) { m_statsSource = std::move(source); }

} // namespace velmora
