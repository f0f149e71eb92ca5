// The self-test page: a run from its button, its green and red lines, the
// error in red and the closing sentence only for six passed checks.
#include "Model/Model.h"
#include "Pages/Safety/StepLine.h"
#include "Pages/Safety/TestView.h"
#include "Safety/FolderTrash.h"
#include "Safety/SafetyCore.h"
#include "Theme/Theme.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs the self-test without a model sandbox of its own. The engine given to the model notes the
// root of the sandbox it is called with, and runFrom uses that note to see that the sandbox has
// gone after the run.
class TestPage : public ::testing::Test {
protected:
    test::TestFacilities m_doubles;
    // Built from m_doubles, so it has to be declared after it: members are initialised in the
    // order of declaration.
    Model m_model{nullptr, m_doubles.facilities("/nonexistent-home")};
    // Empty until the engine is first called, which runFrom relies on.
    std::string m_sandbox;

    // The mode is captured by value, because the engine is called only during a run, after this
    // method has returned.
    void engine(Mode mode) {
        m_model.setSelfTestEngine([this, mode](const Fixture& sandbox) {
            m_sandbox = sandbox.root();
            return sandbox.core(mode, {}, nullptr, systemNow);
        });
    }

    // A failed ASSERT here leaves only this helper, and the calling test goes on with its own
    // checks.
    void runFrom(TestView& page, std::size_t lines) {
        QTest::mouseClick(page.runButton(), Qt::LeftButton);
        // A full run also passes through two lines on its way to six, so a shorter count is
        // accepted only together with an error.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_model.steps().size() == lines && (lines == 6 || m_model.error()); }, 20000));
        // An empty path does not exist either. Without the first condition, an engine that was
        // never called would pass for a removed sandbox.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sandbox.empty() && !fs::exists(m_sandbox); }, 5000))
            << "the sandbox is removed: " << m_sandbox;
    }
};

TEST_F(TestPage, ARunFromTheButtonShowsSixGreenLinesAndAllGood) {
    engine(Mode::live);
    TestView page(m_model);
    EXPECT_EQ(page.title(), QStringLiteral("Test bezpečnosti"));
    EXPECT_TRUE(page.lines().empty());
    EXPECT_FALSE(page.allGoodShown());

    runFrom(page, 6);

    const std::vector<StepLine*> lines = page.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("Suchý běh nic nezměnil"));
    EXPECT_EQ(lines[5]->text(), QStringLiteral("Obnova vrátila obě položky zpět"));
    for (const StepLine* line : lines) {
        EXPECT_TRUE(line->ok()) << line->text().toStdString();
        EXPECT_EQ(line->color(), Theme::success());
    }
    EXPECT_TRUE(page.allGoodShown());
    EXPECT_FALSE(page.errorShown());
    EXPECT_TRUE(page.runButton()->isEnabled()) << "never disabled";
}

TEST_F(TestPage, AFaultAtExecutionShowsTheRedErrorAndNoAllGood) {
    // The dry run and the refusal need no live execution, so two lines come before the error.
    engine(Mode::dryRunOnly);
    TestView page(m_model);

    runFrom(page, 2);

    EXPECT_EQ(page.lines().size(), 2u);
    ASSERT_TRUE(page.errorShown());
    EXPECT_EQ(page.errorText(), QString::fromStdString(SafetyError::dryRunOnly().explanation()));
    EXPECT_FALSE(page.allGoodShown());
}

TEST_F(TestPage, AnEngineThatLetsTheDocumentThroughFailsItsThreeChecks) {
    // A guard whose home is not the sandbox's protects no Documents folder
    // there, and one whose applications folder is the sandbox home allows
    // everything in it: the document is planned and moved like the others.
    m_model.setSelfTestEngine([this](const Fixture& sandbox) {
        m_sandbox = sandbox.root();
        // The sandbox's root stands as the guard's home and the sandbox's home as its applications
        // folder.
        return std::make_unique<SafetyCore>(PathGuard(sandbox.root(), sandbox.home(), {}), Mode::live,
                                            sandbox.dataDir(), std::make_shared<FolderTrash>(sandbox.trash()),
                                            sandbox.trash(), systemNow);
    });
    TestView page(m_model);

    // A failed check does not end the run as a fault does: all six lines come, three of them red.
    runFrom(page, 6);

    std::vector<std::pair<QString, bool>> shown;
    for (const StepLine* line : page.lines()) shown.emplace_back(line->text(), line->ok());
    // Text and result are compared as pairs, so the order of the checks counts too. The three
    // failures are those that depend on the document being refused.
    const std::vector<std::pair<QString, bool>> expected{
        {QStringLiteral("Suchý běh nic nezměnil"), true},
        {QStringLiteral("Dokument byl odmítnut"), false},
        {QStringLiteral("Cache je v karanténě, instalační soubor v koši"), true},
        {QStringLiteral("Dokument zůstal na místě"), false},
        {QStringLiteral("Vše je zapsané v protokolu"), false},
        {QStringLiteral("Obnova vrátila obě položky zpět"), true},
    };
    EXPECT_EQ(shown, expected);
    for (const StepLine* line : page.lines())
        EXPECT_EQ(line->color(), line->ok() ? Theme::success() : Theme::danger()) << line->text().toStdString();
    EXPECT_FALSE(page.allGoodShown()) << "a let-through document is never all good";
    EXPECT_FALSE(page.errorShown());
}

// No engine runs here. The steps go straight into the model, and the page, made before them, has
// to follow each change.
TEST_F(TestPage, AllGoodNeedsExactlySixLinesAllPassed) {
    TestView page(m_model);
    for (int i = 0; i < 5; ++i) m_model.addStep(QStringLiteral("dobře"), true);
    EXPECT_FALSE(page.allGoodShown()) << "five lines";
    m_model.addStep(QStringLiteral("špatně"), false);
    EXPECT_FALSE(page.allGoodShown()) << "six lines, one failed";
    ASSERT_EQ(page.lines().size(), 6u);
    EXPECT_EQ(page.lines()[5]->color(), Theme::danger());
    // Without this the failed line would stay and the next six would make twelve.
    m_model.setSteps({});
    for (int i = 0; i < 6; ++i) m_model.addStep(QStringLiteral("dobře"), true);
    EXPECT_TRUE(page.allGoodShown());
    m_model.addStep(QStringLiteral("navíc"), true);
    EXPECT_FALSE(page.allGoodShown()) << "seven lines";
}

} // namespace
} // namespace velmora
