// The folder dialog: Qt's own, opened without blocking in the folder it was
// given, confirmed with "Vybrat", its folders typed "Složka" and dated as
// the app dates, whatever the system's locale, answering every folder
// chosen, or none when cancelled.
#include "Services/DialogFolderPicker.h"
#include "Support/ThrowawayTree.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class FolderDialog : public test::ThrowawayTree {
protected:
    // Starts a pick and answers the dialog it opened; the pick is still running.
    QFileDialog* startPick() {
        m_task.emplace(pick());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        return nullptr;
    }

    QCoro::Task<> pick() {
        QCoro::Task<std::vector<std::string>> picking = m_picker.pickFolders(nullptr, QStringLiteral("Vyber složky"), m_root.string());
        m_chosen = co_await std::move(picking);
    }

    void waitForAnswer() {
        for (int round = 0; round < 100 && !m_chosen; ++round) QApplication::processEvents();
    }

    DialogFolderPicker m_picker;
    std::optional<QCoro::Task<>> m_task;
    std::optional<std::vector<std::string>> m_chosen;
};

TEST_F(FolderDialog, AnswersEveryChosenFolder) {
    fs::create_directories(m_root / "Fotky");
    fs::create_directories(m_root / "Hudba a zvuky");
    QFileDialog* dialog = startPick();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vyber složky"));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(), m_root.string()) << "opens in the start folder";
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Vybrat"));
    ASSERT_NE(dialog->iconProvider(), nullptr);
    EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(QString::fromStdString(path("Fotky")))), QStringLiteral("Složka"))
        << "the type column speaks Czech";
    EXPECT_FALSE(m_chosen) << "the dialog does not block its caller";

    dialog->setDirectory(QString::fromStdString(m_root.string()));
    dialog->selectFile(QStringLiteral("\"Fotky\" \"Hudba a zvuky\""));
    QMetaObject::invokeMethod(dialog, "accept");
    waitForAnswer();

    ASSERT_TRUE(m_chosen);
    EXPECT_EQ(*m_chosen, (std::vector<std::string>{path("Fotky"), path("Hudba a zvuky")}));
}

TEST_F(FolderDialog, DatesItsFoldersInTheAppsLocale) {
    fs::create_directories(m_root / "Fotky");
    // The latest time ext4 keeps, long past 2262, reads as its own year.
    const timespec times[2] = {{0, UTIME_OMIT}, {15'032'385'535, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("Fotky").c_str(), times, 0), 0);
    QFileDialog* dialog = startPick();
    ASSERT_NE(dialog, nullptr);
    auto* details = dialog->findChild<QTreeView*>();
    ASSERT_NE(details, nullptr);
    QAbstractItemModel& shown = *details->model();
    QModelIndex folder;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QModelIndex root = details->rootIndex();
        for (int row = 0; row < shown.rowCount(root); ++row)
            if (shown.index(row, 0, root).data().toString() == QStringLiteral("Fotky")) folder = shown.index(row, 3, root);
        return folder.isValid();
    }, 10000));
    const QDateTime modified = QFileInfo(QString::fromStdString(path("Fotky"))).lastModified();
    EXPECT_EQ(folder.data().toString(), QLocale().toString(modified, QStringLiteral("dd.MM.yyyy H:mm")))
        << "not " << QLocale::system().toString(modified, QLocale::ShortFormat).toStdString() << " of the system's locale";
    EXPECT_TRUE(folder.data().toString().contains(QStringLiteral(".2446 "))) << folder.data().toString().toStdString();
    // The whole date shows: a column cut to "17.12.2…6" hides the year the date is written with.
    dialog->resize(760, 480);
    QApplication::processEvents();
    // Qt's views keep this much room each side of a cell's text.
    const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
    EXPECT_GE(details->columnWidth(3), details->fontMetrics().horizontalAdvance(folder.data().toString()) + margins)
        << "the dates' column is " << details->columnWidth(3) << " px wide";
    dialog->reject();
    waitForAnswer();
}

TEST_F(FolderDialog, AnswersNothingWhenCancelled) {
    QFileDialog* dialog = startPick();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    waitForAnswer();
    ASSERT_TRUE(m_chosen);
    EXPECT_TRUE(m_chosen->empty());
}

} // namespace
} // namespace velmora
