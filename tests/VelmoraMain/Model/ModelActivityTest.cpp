// The monitor's samples through the model: the processor load needs two
// samples, ps runs off the main thread, and unchanged figures wake nobody.
// The Full Disk Access re-test asks the probe again.
#include "Model/Model.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace velmora {
namespace {

// Feeds the model canned system samples and a canned ps listing, then checks what a monitor
// refresh stores and which fields it announces. The fixture hands out its samples in order, one
// per refresh, and its process runner notes in shared counters how often and on which thread it
// was called. Tests drive each refresh to its end with waitFor() and read the model afterwards.
// The last test stands apart: it swaps the disk access probe and asks the model to look again.
SystemStats sample(std::uint32_t busy, std::uint32_t idle) {
    SystemStats stats;
    stats.total = 16'000'000'000;
    stats.used = 9'000'000'000;
    stats.pressure = SystemStats::Pressure::normal;
    stats.cpuTicks = {busy, 0, idle, 0};
    return stats;
}

int countOf(const QSignalSpy& spy, Model::Field field) {
    int count = 0;
    for (const QList<QVariant>& signal : spy)
        if (signal.at(0).value<Model::Field>() == field) ++count;
    return count;
}

// The stats source captures this fixture, so the samples and their index are declared before the
// model and are destroyed after it.
class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs on the test's own thread, which is taken here as the main one. The counters
        // are captured as a shared pointer, so the runner holds them without needing the fixture.
        m_doubles.runner = [ps = m_ps, main = QThread::currentThread()](const std::string& executable,
                                                                         const std::vector<std::string>& arguments) {
            ++ps->runs;
            if (QThread::currentThread() == main) ps->onMainThread = true;
            if (executable != "/bin/ps" || arguments.size() != 2) return RunResult{-1, "not played"};
            return RunResult{0, "  1     0  0,5  4096 /sbin/init\n 42  1000 12.5 20480 /usr/bin/Editor\n"};
        };
        m_model = std::make_unique<Model>(nullptr, m_doubles.facilities(::testing::TempDir()));
        m_model->setStatsSource([this] { return m_samples.at(m_taken++); });
    }

    // Atomic because the runner writes them from a worker while the test reads them on the main
    // thread.
    struct Ps {
        std::atomic<int> runs = 0;
        std::atomic<bool> onMainThread = false;
    };
    std::shared_ptr<Ps> m_ps = std::make_shared<Ps>();
    // From the first to the second sample busy grows by 30 and idle by 90, so the load is 30 / 120
    // = 0.25. A fourth refresh would throw from at().
    std::vector<SystemStats> m_samples{sample(100, 100), sample(130, 190), sample(130, 190)};
    std::size_t m_taken = 0;
    test::TestFacilities m_doubles;
    std::unique_ptr<Model> m_model;
};

TEST_F(Monitor, ProcessorLoadNeedsTwoSamplesAndThePsListIsStoredWhole) {
    test::waitFor(m_model->refreshMonitor());
    EXPECT_EQ(m_model->cpu(), 0) << "the first sample has nothing to compare with";
    ASSERT_TRUE(m_model->stats().has_value());
    EXPECT_EQ(m_model->stats()->cpuTicks, sample(100, 100).cpuTicks);
    ASSERT_EQ(m_model->top().size(), 2u);
    EXPECT_EQ(m_model->top()[0].path, "/sbin/init");
    EXPECT_EQ(m_model->top()[1].pid, 42);
    EXPECT_DOUBLE_EQ(m_model->top()[1].cpu, 12.5);

    test::waitFor(m_model->refreshMonitor());
    EXPECT_DOUBLE_EQ(m_model->cpu(), 0.25) << "30 busy ticks of 120";
    EXPECT_EQ(m_ps->runs, 2);
    EXPECT_FALSE(m_ps->onMainThread) << "ps ran on the main thread";
}

TEST_F(Monitor, UnchangedLoadAndProcessesDoNotNotifyButTheSampleAlwaysDoes) {
    test::waitFor(m_model->refreshMonitor());
    test::waitFor(m_model->refreshMonitor());
    QSignalSpy spy(m_model.get(), &Model::changed);
    // Against the second sample busy grows by 160 - 130 = 30 and idle by 280 - 190 = 90: the
    // sample differs, yet the load is 0.25 again.
    m_samples[2] = sample(160, 280);  // again 30 busy ticks of 120
    test::waitFor(m_model->refreshMonitor());
    EXPECT_EQ(countOf(spy, Model::Field::stats), 1);
    EXPECT_EQ(countOf(spy, Model::Field::cpu), 0);
    EXPECT_EQ(countOf(spy, Model::Field::top), 0);
}

TEST_F(Monitor, AnUnreadableProcessTableEmptiesTheList) {
    test::waitFor(m_model->refreshMonitor());
    ASSERT_FALSE(m_model->top().empty());
    m_model->setRunner([](const std::string&, const std::vector<std::string>&) { return RunResult{-1, "gone"}; });
    test::waitFor(m_model->refreshMonitor());
    EXPECT_TRUE(m_model->top().empty());
}

TEST(FullDiskAccess, RecheckAsksTheProbeAgain) {
    auto granted = std::make_shared<bool>(false);
    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities(::testing::TempDir());
    // The probe reads the shared flag at each call, so flipping it later changes the answer
    // without touching the model.
    facilities.fullDiskAccess = [granted] { return *granted; };
    Model model(nullptr, facilities);
    EXPECT_FALSE(model.hasFDA());
    *granted = true;
    QSignalSpy spy(&model, &Model::changed);
    model.recheckAccess();
    EXPECT_TRUE(model.hasFDA());
    model.recheckAccess();
    EXPECT_EQ(spy.count(), 1) << "an unchanged answer does not notify";
}

} // namespace
} // namespace velmora
