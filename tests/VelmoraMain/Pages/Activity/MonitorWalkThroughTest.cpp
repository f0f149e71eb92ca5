// The road through the monitor on the whole window, against the real
// process table and desktop: this test starts an application of its own,
// finds it among the monitor's rows, quits it through the quit dialog, and
// sees it gone at the next refresh.
#include "Model/Model.h"
#include "Pages/Activity/MonitorView.h"
#include "Pages/Activity/RefreshLoop.h"
#include "Shell/Confirmations.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The row of the process named `name`, or nothing.
QWidget* rowNamed(const QWidget& page, const QString& name) {
    for (QLabel* label : page.findChildren<QLabel*>(QStringLiteral("name")))
        if (label->text() == name) return label->parentWidget();
    return nullptr;
}

TEST(MonitorWalkThrough, QuitsTheTestsOwnApplicationThroughTheDialog) {
    auto fixture = std::make_shared<Fixture>();
    // An application bundle whose main program keeps a processor busy, so
    // that it sorts among the 25 busiest rows.
    const fs::path bundle = fs::path(fixture->applications()) / "Spinner.app";
    fs::create_directories(bundle / "Contents/MacOS");
    fs::copy_file("/bin/bash", bundle / "Contents/MacOS/Spinner");
    std::ofstream(bundle / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleExecutable</key><string>Spinner</string>"
           "<key>CFBundleIdentifier</key><string>com.example.spinner</string></dict></plist>\n";
    QProcess spinner;
    spinner.start(QString::fromStdString((bundle / "Contents/MacOS/Spinner").string()),
                  {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    ASSERT_TRUE(spinner.waitForStarted());

    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    facilities.runner.reset();     // the real /bin/ps
    facilities.workspace.reset();  // the real desktop: running applications and ending one
    Model model(fixture, facilities);
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));

    model.setSection(Section::monitor);
    auto* page = qobject_cast<MonitorView*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    QPushButton* quit = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* row = rowNamed(*page, QStringLiteral("Spinner"));
            quit = row ? row->findChild<QPushButton*>(QStringLiteral("quit")) : nullptr;
            return quit != nullptr;
        },
        10000))
        << "the child is listed with its quit button";

    QTest::mouseClick(quit, Qt::LeftButton);
    QDialog* dialog = window.confirmations().dialog(Confirmation::quit).openDialog();
    ASSERT_NE(dialog, nullptr) << "the quit dialog opens";
    EXPECT_TRUE(dialog->isVisible());
    QPushButton* confirm = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Ukončit")) confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(model.message(), QStringLiteral("Požádal jsem Spinner o ukončení."));

    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner.state() == QProcess::NotRunning; }, 5000)) << "it ended";
    EXPECT_EQ(spinner.exitStatus(), QProcess::CrashExit) << "ended by the signal";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(*page, QStringLiteral("Spinner")) == nullptr; }, 5000))
        << "gone at the next refresh";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loop().stepping(); }, 10000)) << "the model outlives the step";
}

} // namespace
} // namespace velmora
