// A Model destroyed while one of its operations waits for a worker, at each
// of the operation's waits in turn: the operation, resumed later, ends
// quietly and touches nothing of the Model. Every worker of the Model's pool
// is held behind a gate, so the operation stays suspended at a worker step
// while the Model goes; the test lets it through its waits one at a time.
// Run under the address sanitizer, a touch of the destroyed Model fails the
// test.
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Model/SetAside.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>

namespace velmora {
namespace {

// The records of the history whose items are still set aside.
std::vector<LogRecord> setAsideRecords(const Model& model) {
    std::vector<LogRecord> records;
    for (const LogRecord& record : model.history())
        if (isSetAside(record)) records.push_back(record);
    return records;
}

// The Model's pool narrowed to one thread, which waits at a gate; every task
// started meanwhile queues behind it.
class HeldWorkers {
public:
    HeldWorkers() {
        QThreadPool& pool = *workPool();
        pool.waitForDone();
        m_threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        m_gate = hold();
    }
    ~HeldWorkers() {
        release();
        workPool()->waitForDone();
        workPool()->setMaxThreadCount(m_threads);
    }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;

    // Lets the task queued behind the gate run, holds the pool again behind
    // it, and resumes the waiting operation on this thread until it waits
    // again or ends. The task has finished before the new gate is entered,
    // so its result is already posted here: the resumption depends on
    // nothing but the events below, never on timing.
    void passOneWait() {
        std::shared_ptr<Gate> next = hold();
        m_gate->open.count_down();
        next->entered.wait();
        m_gate = std::move(next);
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    }

    void release() {
        if (m_released) return;
        m_released = true;
        m_gate->open.count_down();
    }

private:
    struct Gate {
        std::latch entered{1};
        std::latch open{1};
    };

    static std::shared_ptr<Gate> hold() {
        auto gate = std::make_shared<Gate>();
        workPool()->start([gate] {
            gate->entered.count_down();
            gate->open.wait();
        });
        return gate;
    }

    std::shared_ptr<Gate> m_gate;
    int m_threads = 0;
    bool m_released = false;
};

struct Operation {
    const char* name;
    // Brings the Model to where the operation starts; the workers run freely meanwhile.
    std::function<void(Model&, Fixture&)> prepare;
    std::function<QCoro::Task<>(Model&)> start;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

void asBuilt(Model&, Fixture&) {}

void afterAScan(Model& model, Fixture&) { test::waitFor(model.scan()); }

// The cache moved to the Trash through the engine, then a scan (whose Trash
// plan lists it) and the applications read with the history: whatever a
// restore or a purge of it reads again has been read before.
void cleanedOne(Model& model, Fixture& fixture) {
    const std::shared_ptr<SafetyCore> core = model.makeCore();
    const CleanupPlan plan =
        core->prepare({{fixture.path("Library/Caches/org.other.tool"), "Test", Destination::trash, std::nullopt}});
    (void)core->execute(plan, false);
    test::waitFor(model.scan());
    test::waitFor(model.loadApps());
}

void damagedList(Model&, Fixture& fixture) {
    fixture.write("Library/Application Support/Velmora/exclusions.json", "[\"/a\",");
}

class ModelGoneWhileWaiting : public ::testing::TestWithParam<Operation> {};

TEST_P(ModelGoneWhileWaiting, TheOperationEndsQuietlyAtEveryWait) {
    const Operation& operation = GetParam();
    // Bounds a run that stops advancing, so a fault hangs nothing.
    constexpr int kWaitsAtMost = 40;
    for (int wait = 1;; ++wait) {
        SCOPED_TRACE(testing::Message() << "the Model goes at wait " << wait);
        ASSERT_LE(wait, kWaitsAtMost) << "the operation did not end";
        auto fixture = std::make_shared<Fixture>();
        fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
        fixture->write(".Trash/stary.zip", "zip");
        test::TestFacilities doubles;
        auto model = std::make_unique<Model>(fixture, doubles.facilities());
        operation.prepare(*model, *fixture);

        HeldWorkers held;
        QCoro::Task<> running = operation.start(*model);
        for (int passed = 1; passed < wait && !running.isReady(); ++passed) held.passOneWait();
        if (running.isReady()) {
            EXPECT_GT(wait, 1) << "the operation waits for a worker";
            held.release();
            break;
        }
        model.reset();
        held.release();
        test::waitFor(std::move(running));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWaitingOperation, ModelGoneWhileWaiting,
    ::testing::Values(
        Operation{"checkUpdates", asBuilt, [](Model& model) { return model.checkUpdates(); }},
        Operation{"scan", asBuilt, [](Model& model) { return model.scan(); }},
        Operation{"loadApps", asBuilt, [](Model& model) { return model.loadApps(); }},
        Operation{"loadStartup", asBuilt, [](Model& model) { return model.loadStartup(); }},
        Operation{"refreshMonitor", asBuilt, [](Model& model) { return model.refreshMonitor(); }},
        Operation{"scanStorage", asBuilt, [](Model& model) { return model.scanStorage(); }},
        Operation{"start", asBuilt, [](Model& model) { return model.start(); }},
        Operation{"prepareClean", afterAScan, [](Model& model) { return model.prepareClean(); }},
        Operation{"executePlan", afterAScan,
                  [](Model& model) {
                      const CleanupPlan plan = model.core()->prepare(
                          {{*model.selected().begin(), "Test", Destination::quarantine, std::nullopt}});
                      return model.executePlan(plan);
                  }},
        Operation{"emptyTrash", afterAScan, [](Model& model) { return model.emptyTrash(*model.trash()); }},
        Operation{"emptyTrashOfAnEarlierEngine", afterAScan,
                  [](Model& model) {
                      (void)model.makeCore();
                      return model.emptyTrash(*model.trash());
                  }},
        Operation{"restore", cleanedOne, [](Model& model) { return model.restore(setAsideRecords(model).front()); }},
        Operation{"purge", cleanedOne, [](Model& model) { return model.purge(setAsideRecords(model).front()); }},
        Operation{"purgeAll", cleanedOne, [](Model& model) { return model.purgeAll(shareRecords(setAsideRecords(model))); }},
        Operation{"addExclusion", asBuilt,
                  [](Model& model) { return model.addExclusion(model.home() + "/Library/Caches/org.other.tool"); }},
        Operation{"setAsideExclusions", damagedList, [](Model& model) { return model.setAsideExclusions(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
