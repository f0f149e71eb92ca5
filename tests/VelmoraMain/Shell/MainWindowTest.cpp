// The window: its size limits, the launch task, the page host building each
// page afresh, and the app's menus. One window serves all checks: each
// QApplication start is a process of its own under ctest.
#include "Controls/AppNames.h"
#include "Controls/Page.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Shell/AboutBox.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Shell/SidebarRow.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QString shownTitle(const PageHost& host) {
    const auto* page = qobject_cast<const Page*>(host.currentPage());
    return page ? page->title() : QString();
}

TEST(MainWindow, OpensAtItsSizesAndBuildsEachPageAfresh) {
    test::TestFacilities doubles;
    // The launch sequence runs in the sandbox's throw-away home.
    Model model(std::make_shared<Fixture>(), doubles.facilities());
    MainWindow window(model);
    EXPECT_FALSE(window.launched());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvanto"));
    EXPECT_EQ(appName(), QStringLiteral("Sorvanto"));
    EXPECT_EQ(window.size(), QSize(1080, 700));
    window.resize(500, 300);
    EXPECT_EQ(window.size(), QSize(960, 640)) << "the window cannot be made smaller";
    QCoreApplication::processEvents();
    // At the smallest size, below the menu bar, every sidebar row is still in view.
    Sidebar& sidebar = window.content().sidebar();
    const auto* scroll = sidebar.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (Section section : Sidebar::order()) {
        const SidebarRow* row = sidebar.row(section);
        const QRect shown(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << title(section).toStdString() << " is cut off";
    }
    EXPECT_TRUE(window.launched()) << "showing the window starts the launch sequence";
    // The sequence resumes on this thread; it must end before the model goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.launchFinished(); }, 20000));
    EXPECT_EQ(model.error(), std::nullopt) << model.error().value_or(QString()).toStdString();

    PageHost& host = window.content().pageHost();
    EXPECT_EQ(host.currentSection(), Section::smart) << "a fresh launch shows the smart-scan page";
    EXPECT_EQ(shownTitle(host), QStringLiteral("Chytrý sken"));

    QPointer<QWidget> before = host.currentPage();
    before->setProperty("pageState", 42);
    model.setSection(Section::test);
    EXPECT_EQ(shownTitle(host), QStringLiteral("Test bezpečnosti"));
    model.setSection(Section::smart);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull()) << "the page shown before is gone with its state";
    ASSERT_NE(host.currentPage(), nullptr);
    EXPECT_FALSE(host.currentPage()->property("pageState").isValid()) << "the page starts anew";
    EXPECT_EQ(host.findChildren<Page*>(Qt::FindDirectChildrenOnly).size(), 1) << "one page at a time";

    model.setSection(Section::test);
    model.setSection(std::nullopt);
    EXPECT_EQ(host.currentSection(), Section::smart) << "absent counts as the smart-scan page";

    const auto* update = window.menuBar()->findChild<QAction*>(QStringLiteral("checkForUpdates"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text(), QStringLiteral("Zkontrolovat aktualizace…"));
    EXPECT_FALSE(update->isEnabled()) << "no update key, no updater";

    QDialog* about = showAboutPanel(&window, *doubles.workspace);
    EXPECT_TRUE(about->isVisible()) << "opened without a nested event loop";
    EXPECT_EQ(about->windowTitle(), QStringLiteral("O aplikaci Sorvanto"));
    const auto* version = about->findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(appVersion().isEmpty());
    EXPECT_EQ(version->text(), QStringLiteral("Verze ") + appVersion());
    const auto* icon = about->findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull()) << "the About box shows the app's icon";
    auto* credits = about->findChild<QLabel*>(QStringLiteral("credits"));
    ASSERT_NE(credits, nullptr);
    emit credits->linkActivated(privacyURL().toString());
    EXPECT_EQ(doubles.workspace->calls, std::vector<std::string>{"open https://sorvanto.app/privacy"});
    const QString text = QTextDocumentFragment::fromHtml(aboutCredits()).toPlainText();
    EXPECT_EQ(text.toStdString(), std::string("Uklízí jen to, co sám vybereš. Nesbírá žádná data.\n\n"
                                   "sorvanto.app  ·  Zásady soukromí  ·  "
                                   "Licenční podmínky"));
    about->close();
    // The smart-scan page starts a load of its own that nobody awaits; let it
    // land while the model still lives, so it cannot resume in a later test.
    for (int round = 0; round < 3; ++round) {
        workPool()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace velmora
