// The activity operations: the monitor's samples and the Full Disk Access re-test.
#include "Model/Model.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

QCoro::Task<> Model::refreshMonitor() {
    SystemStats sample = m_statsSource();
    if (m_stats) setCpu(sample.cpu(*m_stats));
    setStats(std::move(sample));
    // ps runs until it has listed every process, so it waits on a worker.
    QFuture<std::vector<ProcessUsage>> listing =
        QtConcurrent::run([run = m_runner] { return SystemStats::processes(run); });
    setTop(co_await listing);
}

void Model::recheckAccess() { setHasFDA(m_accessProbe()); }

void Model::setStatsSource(std::function<SystemStats()> source) { m_statsSource = std::move(source); }

} // namespace velmora
