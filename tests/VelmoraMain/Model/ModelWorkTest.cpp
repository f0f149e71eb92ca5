// The Model's work and Qt's own pool. Qt's raster engine splits a large fill
// over the threads of QThreadPool::globalInstance() and waits for them on the
// window's thread, so whatever holds those threads holds the window's
// painting: at 50,000 set-aside items a check of the history held it for
// 0.2–1.2 s on a loaded machine. With every thread of that pool taken, the
// Model's operations still run to their end.
#include "Model/Model.h"
#include "Safety/CleanupPlan.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QCoroTask>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>

namespace velmora {
namespace {

// Every thread of Qt's pool waits at a gate until the end of the scope.
class TakenGlobalPool {
public:
    TakenGlobalPool() {
        QThreadPool& pool = *QThreadPool::globalInstance();
        pool.waitForDone();
        const int threads = pool.maxThreadCount();
        m_entered = std::make_shared<std::latch>(threads);
        for (int thread = 0; thread < threads; ++thread)
            pool.start([entered = m_entered, open = m_open] {
                entered->count_down();
                open->wait();
            });
        m_entered->wait();
    }
    ~TakenGlobalPool() {
        m_open->count_down();
        QThreadPool::globalInstance()->waitForDone();
    }
    TakenGlobalPool(const TakenGlobalPool&) = delete;
    TakenGlobalPool& operator=(const TakenGlobalPool&) = delete;

private:
    std::shared_ptr<std::latch> m_entered;
    std::shared_ptr<std::latch> m_open = std::make_shared<std::latch>(1);
};

// Whether `task` ends; a task that waits behind the gate never does, however long it is given.
bool ends(QCoro::Task<> task) {
    auto ended = std::make_shared<bool>(false);
    auto watching = [](QCoro::Task<> running, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(running);
        *flag = true;
    }(std::move(task), ended);
    (void)watching;
    return QTest::qWaitFor([&] { return *ended; }, 30000);
}

TEST(ModelWork, RunsToItsEndWhileEveryThreadOfQtsPoolIsTaken) {
    auto fixture = std::make_shared<Fixture>();
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    {
        const auto core = model.makeCore();
        (void)core->execute(core->prepare({{fixture->path("Library/Caches/com.example.app"), "Test",
                                             Destination::quarantine, std::nullopt}}),
                            false);
    }
    const std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> operations{
        {"the launch: the engine, the journal, the history", [&] { return model.start(); }},
        {"the check of what is set aside", [&] { return model.recheckStored(); }},
        {"the junk scan", [&] { return model.scan(); }},
        {"the applications and their leftovers", [&] { return model.loadApps(); }},
    };
    TakenGlobalPool taken;
    for (const auto& [name, start] : operations) EXPECT_TRUE(ends(start())) << name;
    ASSERT_TRUE(model.stored());
    EXPECT_EQ(model.stored()->size(), 1u);
}

} // namespace
} // namespace velmora
