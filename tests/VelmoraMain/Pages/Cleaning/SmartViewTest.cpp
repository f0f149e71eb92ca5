// The smart-scan page's states, the cards' figures, the note on junk that
// is not counted, and the large old files.
#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Pages/Cleaning/SmartView.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QDir>
#include <QLabel>
#include <QStorageInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A fixed instant, 1 780 000 000 s after the epoch, keeps ages the same on whatever day the tests
// run.
Date fixedNow() { return Date{std::chrono::seconds(1'780'000'000)}; }

// m_doubles stands before m_model because members are built in declaration order and the model's
// initialiser reads the doubles; destruction runs the other way, so the model goes first.
class Smart : public ::testing::Test {
protected:
    test::TestFacilities m_doubles;
    // The lambda runs at once and swaps the clock before the model sees the facilities, so the
    // model is built with fixedNow.
    Model m_model{nullptr, [this] {
                      ModelFacilities facilities = m_doubles.facilities("/nonexistent/home");
                      facilities.clock = fixedNow;
                      return facilities;
                  }()};

    static Finding finding(const std::string& path, Level level, std::int64_t bytes) {
        Finding result;
        result.path = path;
        result.level = level;
        result.measurement.bytes = bytes;
        return result;
    }
    // isHidden() is asked rather than isVisible(), since these tests never show the view and every
    // label would count as invisible. A null name matches labels of whatever object name.
    static QStringList texts(QWidget& view, const char* name) {
        QStringList shown;
        for (QLabel* label : view.findChildren<QLabel*>(name))
            if (!label->isHidden()) shown << label->text();
        return shown;
    }
};

TEST_F(Smart, DetailFallsBackWhenScannedChanges) {
    SmartView view(m_model);
    view.setDetail(true);
    // The request for detail is made before a scan and must not leak into the summary that
    // follows: the change of scanned drops it.
    EXPECT_EQ(view.state(), SmartView::State::intro) << "before any scan the intro shows whatever detail holds";
    m_model.setScanned(true);
    EXPECT_EQ(view.state(), SmartView::State::summary) << "a finished scan shows the summary, not the detail";
    view.setDetail(true);
    EXPECT_EQ(view.state(), SmartView::State::detail);
    m_model.setBusy(true);
    EXPECT_EQ(view.state(), SmartView::State::detail) << "other changes keep the detail list";
    // The flag goes through false so that setting it to true is a real change again.
    m_model.setScanned(false);
    m_model.setScanned(true);
    EXPECT_EQ(view.state(), SmartView::State::summary);
}

// The first card adds up both findings, 1 500 000 + 500 000 bytes = "2" "MB", while its detail
// line counts the selection: /h/a gives 1,5 MB and /h/gone, which no finding has, gives nothing.
// The third card shows a dash, as no disk map was set.
TEST_F(Smart, CardsCountOnlyTheFindingsThatAreSelected) {
    m_model.setHasFDA(false);
    m_model.setFindings({finding("/h/a", Level::safe, 1'500'000), finding("/h/b", Level::review, 500'000)});
    m_model.setSelected({"/h/a", "/h/gone"});
    m_model.setScanned(true);
    SmartView view(m_model);
    EXPECT_EQ(texts(view, "number"), (QStringList{"2", "1", QStringLiteral("\u2013")}));
    EXPECT_EQ(texts(view, "unit"), QStringList{"MB"});
    EXPECT_EQ(texts(view, "detail"),
              (QStringList{"Vybráno 1,5 MB", "Chybí plný přístup k disku", "Disk zatím není prozkoumaný"}));
    view.setDetail(true);
    // Carries out pending deleteLater calls; until then findChildren would still return widgets
    // that are on their way out, next to their successors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList detailTexts = texts(view, nullptr);
    EXPECT_TRUE(detailTexts.contains("1 položek. Cache a logy do karantény na 30 dní, ostatní do koše."))
        << detailTexts.join('|').toStdString();
    EXPECT_TRUE(detailTexts.contains("1 položek, které si máš nejdřív prohlédnout. Nejsou vybrané."));
    view.setDetail(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* tidy = view.findChild<RoundButton*>("tidy");
    ASSERT_NE(tidy, nullptr);
    EXPECT_TRUE(tidy->isEnabled());

    m_model.setSelected({"/h/gone"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up again after the flush, because the button found earlier may have been deleted with
    // the old contents.
    tidy = view.findChild<RoundButton*>("tidy");
    ASSERT_NE(tidy, nullptr);
    EXPECT_FALSE(tidy->isEnabled()) << "a stale path selects nothing";
}

// Junk on a disk that cannot keep items apart is neither counted nor
// chosen: the summary's "0 bajtů" and greyed "Uklidit" say why, in the
// cleaning page's words.
TEST_F(Smart, SaysWhyWhatADiskCannotKeepApartIsNotCounted) {
    // A folder that exists is needed here, as the note names the disk the finding lies on. The
    // canonical path has links resolved, so the finding and the expected text speak of the same
    // place.
    const std::string folder = QDir(QDir::tempPath()).canonicalPath().toStdString();
    Finding unmarked = finding(folder + "/cache", Level::safe, 40'000);
    unmarked.unmarked = true;
    m_model.setFindings({unmarked});
    m_model.setScanned(true);
    SmartView view(m_model);
    EXPECT_EQ(texts(view, "number").value(0), QStringLiteral("0"));
    auto* tidy = view.findChild<RoundButton*>("tidy");
    ASSERT_NE(tidy, nullptr);
    EXPECT_FALSE(tidy->isEnabled());
    // The expected name is worked out from the folder, so the test holds on whichever volume the
    // temporary directory lies.
    const QString disk = QStorageInfo(QString::fromStdString(folder)).rootPath();
    EXPECT_EQ(texts(view, "unmarkedDisks"),
              QStringList{QStringLiteral("Disk %1 neuchovává, kdy položky vznikly, takže by je aplikace později "
                                         "nepoznala. Co na něm najde, nechá na místě a nezapočítá.")
                              .arg(disk)});

    m_model.setFindings({finding("/h/a", Level::safe, 1'500'000)});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(texts(view, "unmarkedDisks"), QStringList{}) << "gone with the findings it spoke of";
}

// The amount is formatted first and then cut: 2 340 000 bytes become "2,3" and "MB". An unknown
// size gives the dash with an empty unit, which keeps it apart from a known 0.
TEST(SmartSplit, NumberUpToTheFirstLetter) {
    EXPECT_EQ(SmartView::splitSize(std::nullopt), (std::pair<QString, QString>{QStringLiteral("\u2013"), {}}));
    EXPECT_EQ(SmartView::splitSize(0), (std::pair<QString, QString>{"0", "bajtů"}));
    EXPECT_EQ(SmartView::splitSize(2'340'000), (std::pair<QString, QString>{"2,3", "MB"}));
}

// No map gives no value, while a map without old files gives an empty list, so a caller can tell
// "not explored" from "nothing old".
TEST(SmartOldFiles, OnlyStrictlyOlderThan365Days) {
    const Date now = fixedNow();
    EXPECT_FALSE(SmartView::oldFiles(std::nullopt, now).has_value());
    StorageMap map;
    StorageItem atCutOff;
    atCutOff.path = "/h/cutoff";
    // 365 × 86 400 s = 31 536 000 s. A file exactly that old is left out; the one made a second
    // older below is in.
    atCutOff.modified = now - 31'536'000s;
    StorageItem older = atCutOff;
    older.path = "/h/older";
    older.modified = atCutOff.modified - 1s;
    map.largest = {atCutOff, older};
    const auto old = SmartView::oldFiles(map, now);
    ASSERT_TRUE(old.has_value());
    ASSERT_EQ(old->size(), 1u);
    EXPECT_EQ(old->front().path, "/h/older");
    EXPECT_TRUE(SmartView::oldFiles(StorageMap{}, now)->empty()) << "a map without old files counts 0";
}

} // namespace
} // namespace velmora
