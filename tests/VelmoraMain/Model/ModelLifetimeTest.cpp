// A Model destroyed while one of its operations waits for a worker: the
// operation, resumed later, ends quietly and touches nothing of the Model.
// Every worker of the shared pool is held on a latch, so the operation
// stays suspended at its worker step while the Model goes. Run under the
// address sanitizer, a touch of the destroyed Model fails the test.
#include "Model/Model.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>

namespace velmora {
namespace {

// The shared pool narrowed to one thread, which waits on a latch until
// release(); every task started meanwhile queues behind it.
class HeldWorkers {
public:
    HeldWorkers() {
        QThreadPool& pool = *QThreadPool::globalInstance();
        pool.waitForDone();
        m_threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        pool.start([gate = m_gate] { gate->wait(); });
    }
    ~HeldWorkers() {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    void release() {
        if (m_released) return;
        m_released = true;
        m_gate->count_down();
    }

private:
    std::shared_ptr<std::latch> m_gate = std::make_shared<std::latch>(1);
    int m_threads = 0;
    bool m_released = false;
};

struct Operation {
    const char* name;
    std::function<QCoro::Task<>(Model&)> start;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

class ModelGoneWhileWaiting : public ::testing::TestWithParam<Operation> {};

TEST_P(ModelGoneWhileWaiting, TheOperationEndsQuietly) {
    auto fixture = std::make_shared<Fixture>();
    fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
    test::TestFacilities doubles;
    auto model = std::make_unique<Model>(fixture, doubles.facilities());

    HeldWorkers held;
    QCoro::Task<> running = GetParam().start(*model);
    ASSERT_FALSE(running.isReady()) << "the operation waits for its worker";
    model.reset();
    held.release();
    test::waitFor(std::move(running));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWaitingOperation, ModelGoneWhileWaiting,
    ::testing::Values(Operation{"checkUpdates", [](Model& model) { return model.checkUpdates(); }},
                      Operation{"scan", [](Model& model) { return model.scan(); }},
                      Operation{"loadApps", [](Model& model) { return model.loadApps(); }},
                      Operation{"loadStartup", [](Model& model) { return model.loadStartup(); }},
                      Operation{"refreshMonitor", [](Model& model) { return model.refreshMonitor(); }},
                      Operation{"scanStorage", [](Model& model) { return model.scanStorage(); }},
                      Operation{"start", [](Model& model) { return model.start(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
