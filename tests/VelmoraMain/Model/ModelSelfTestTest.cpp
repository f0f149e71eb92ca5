// The safety self-test over the real engine, and over engines made to fail
// at one step: its lines, its error and the sandbox it must always remove.
#include "Model/Model.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kChecks{
    "Suchý běh nic nezměnil",
    "Dokument byl odmítnut",
    "Cache je v karanténě, instalační soubor v koši",
    "Dokument zůstal na místě",
    "Vše je zapsané v protokolu",
    "Obnova vrátila obě položky zpět",
};

// A Trash mover that refuses every item, as a full or unreachable Trash would.
class FailingTrash : public Trashing {
public:
    TrashedItem trash(const std::string&, const FileIdentity&, const EntryMark&) const override {
        throw SafetyError::system("koš je plný");
    }
};

class SelfTest : public ::testing::Test {
protected:
    test::TestFacilities m_doubles;
    Model m_model{nullptr, m_doubles.facilities("/nonexistent-home")};
    std::string m_sandbox;  // the root of the run's sandbox, as the engine saw it

    // Builds the run's engine with `make`, remembering where the sandbox was.
    void engine(std::function<std::unique_ptr<SafetyCore>(const Fixture&)> make) {
        m_model.setSelfTestEngine([this, make = std::move(make)](const Fixture& sandbox) {
            m_sandbox = sandbox.root();
            return make(sandbox);
        });
    }

    std::vector<std::pair<std::string, bool>> lines() const {
        std::vector<std::pair<std::string, bool>> result;
        for (const TestStep& step : m_model.steps()) result.emplace_back(step.name, step.ok);
        return result;
    }

    static std::vector<std::pair<std::string, bool>> expected(std::initializer_list<bool> oks) {
        std::vector<std::pair<std::string, bool>> result;
        std::size_t i = 0;
        for (bool ok : oks) result.emplace_back(kChecks.at(i++), ok);
        return result;
    }
};

TEST_F(SelfTest, TheRealEnginePassesAllSixChecksAndTheSandboxIsGone) {
    engine([](const Fixture& sandbox) { return sandbox.core(Mode::live, {}, nullptr, systemNow); });
    m_model.setError(QStringLiteral("z minula"));

    test::waitFor(m_model.runSelfTest());

    EXPECT_EQ(lines(), expected({true, true, true, true, true, true}));
    EXPECT_EQ(m_model.error(), std::nullopt);
    ASSERT_FALSE(m_sandbox.empty());
    EXPECT_FALSE(fs::exists(m_sandbox));
}

TEST_F(SelfTest, ARunStartsWithNoLinesOfTheRunBefore) {
    m_model.addStep(QStringLiteral("stará"), false);
    std::vector<std::size_t> sizes;
    QObject::connect(&m_model, &Model::changed, [&](Model::Field field) {
        if (field == Model::Field::steps) sizes.push_back(m_model.steps().size());
    });
    test::waitFor(m_model.runSelfTest());
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), 0u);
    EXPECT_EQ(m_model.steps().size(), 6u);
}

TEST_F(SelfTest, AnEngineThatCannotBeBuiltLeavesNoLinesAndNoSandbox) {
    engine([](const Fixture&) -> std::unique_ptr<SafetyCore> { throw SafetyError::system("Karanténa není dostupná"); });

    test::waitFor(m_model.runSelfTest());

    EXPECT_TRUE(m_model.steps().empty());
    EXPECT_EQ(m_model.error(), QStringLiteral("Karanténa není dostupná"));
    EXPECT_FALSE(fs::exists(m_sandbox));
}

TEST_F(SelfTest, AnExecutionThatThrowsStopsAfterTwoLinesAndRemovesTheSandbox) {
    engine([](const Fixture& sandbox) { return sandbox.core(Mode::dryRunOnly, {}, nullptr, systemNow); });

    test::waitFor(m_model.runSelfTest());

    EXPECT_EQ(lines(), expected({true, true}));
    EXPECT_EQ(m_model.error(), QString::fromStdString(SafetyError::dryRunOnly().explanation())) << "no prefix";
    EXPECT_FALSE(fs::exists(m_sandbox));
}

TEST_F(SelfTest, AFailedItemFailsItsCheckAndTheRestoreThatFollowsEndsTheRun) {
    engine([](const Fixture& sandbox) {
        return sandbox.core(Mode::live, {}, std::make_shared<FailingTrash>(), systemNow);
    });

    test::waitFor(m_model.runSelfTest());

    // The cache did go, but the installer did not, so check 3 fails; one
    // operation is done, so check 5 fails; restoring the failed item throws.
    EXPECT_EQ(lines(), expected({true, true, false, true, false}));
    EXPECT_EQ(m_model.error(), QString::fromStdString(SafetyError::notRestorable().explanation()));
    EXPECT_FALSE(fs::exists(m_sandbox));
}

} // namespace
} // namespace velmora
