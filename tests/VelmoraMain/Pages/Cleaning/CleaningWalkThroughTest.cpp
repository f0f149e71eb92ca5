// The cleaning road on the whole window over a sandbox home: smart scan,
// review on the cleaning page, untick one finding, remove the rest through
// the plan dialog, and find the moved items in the quarantine with their
// journal records while the unticked one stays where it was.
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Controls/RowList.h"
#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/FindingRows.h"
#include "Pages/Cleaning/SmartView.h"
#include "Shell/MainWindow.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

QAbstractButton* buttonWithText(QWidget& root, const QString& text) {
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text) return button;
    return nullptr;
}

TEST(CleaningWalkThrough, SmartScanReviewUntickConfirmAndReport) {
    auto fixture = std::make_shared<Fixture>();
    const std::string kept = fixture->write("Library/Caches/org.kept.app/cache.db", "keep me");
    const std::string removed = fixture->path("Library/Caches/org.other.tool");
    fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    EXPECT_TRUE(model.selected().contains(removed));
    EXPECT_TRUE(model.selected().contains(fs::path(kept).parent_path().string()));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* smart = window.findChild<SmartView*>();
    ASSERT_NE(smart, nullptr);
    QAbstractButton* review = buttonWithText(*smart, QStringLiteral("Projít…"));
    ASSERT_NE(review, nullptr) << "the junk card's button comes first";
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(model.section(), Section::clean);

    QApplication::processEvents();
    auto* clean = window.findChild<CleanView*>();
    ASSERT_NE(clean, nullptr);
    const int untick = static_cast<int>(test::texts(*clean->findingList(), FindingRows::pathRole)
                                            .indexOf(QString::fromStdString(fs::path(kept).parent_path().string())));
    ASSERT_GE(untick, 0);
    test::clickRow(*clean->findingList(), untick,
                   [](const QRect& row) { return FindingRowPainter::checkRect(row, nullptr); });
    EXPECT_FALSE(model.selected().contains(fs::path(kept).parent_path().string()));
    const std::size_t chosen = model.selected().size();

    auto* remove = clean->findChild<PrimaryButton*>("clean");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Odstranit vybrané…"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QMessageBox* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window.findChild<QMessageBox*>()) != nullptr; }, 10000));
    EXPECT_EQ(dialog->text().left(10), QStringLiteral("Odstranit "));
    QAbstractButton* confirm = buttonWithText(*dialog, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value() && !model.busy(); }, 20000));
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: %1 položek.").arg(chosen)) << model.error().value_or("").toStdString();
    EXPECT_FALSE(model.confirmPlan());

    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(kept)) << "the unticked finding is untouched";
    const auto record = std::ranges::find(model.history(), removed, &LogRecord::originalPath);
    ASSERT_NE(record, model.history().end()) << "the journal holds the move";
    EXPECT_EQ(record->phase, Phase::done);
    ASSERT_TRUE(record->storedPath.has_value());
    EXPECT_TRUE(fs::exists(*record->storedPath + "/cache.db")) << "the item waits in the quarantine";
    EXPECT_TRUE(record->storedPath->starts_with(fixture->dataDir() + "/Quarantine/"));
}

} // namespace
} // namespace velmora
