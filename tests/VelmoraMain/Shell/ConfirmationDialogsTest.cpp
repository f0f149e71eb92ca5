// The six app-wide confirmation dialogs: their texts, their buttons, what
// "Zrušit" leaves behind, the plan message as a table of plans, and a plan
// dialog wide enough to read its lines whole.
#include "Model/Model.h"
#include "Shell/Confirmations.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

// Fills only what the dialogs read: the path, the reason that selects the form of the message, the
// destination, and the size summed in the title. Each item gets an id of its own.
PlanItem item(std::string path, std::string reason, Destination destination, std::int64_t bytes = 0) {
    PlanItem result;
    result.id = Uuid::random();
    result.approved.path = std::move(path);
    result.reason = std::move(reason);
    result.destination = destination;
    result.measurement.bytes = bytes;
    return result;
}

// A file that is not certain is one the uninstall message warns about and counts among the orange
// ones.
RelatedFile related(std::string path, bool certain) {
    RelatedFile file;
    file.path = std::move(path);
    file.certain = certain;
    return file;
}

// The members are declared in the order they depend on one another: doubles, model, window,
// confirmations. They are destroyed in reverse, so the confirmations go before the model and the
// window they refer to.
class Dialogs : public ::testing::Test {
protected:
    test::TestFacilities m_doubles;
    Model m_model{nullptr, m_doubles.facilities("/nonexistent/home")};
    QWidget m_window;
    Confirmations m_confirmations{m_model, &m_window};

    Dialogs() { m_window.show(); }

    // Null when no dialog is open, as qobject_cast passes a null pointer through. The tests rely
    // on that to check that a flag opened nothing.
    QMessageBox* box(Confirmation kind) { return qobject_cast<QMessageBox*>(m_confirmations.dialog(kind).openDialog()); }

    // The plan dialog open over a plan of one cache.
    QMessageBox* planOfOneItem() {
        // The plan goes into the model before the flag is raised; a flag raised without a plan
        // opens no dialog and is taken back.
        CleanupPlan plan;
        plan.items = {item("/h/a", "Mezipaměť", Destination::quarantine)};
        m_model.setPlan(plan);
        m_model.setConfirmPlan(true);
        return box(Confirmation::plan);
    }

    // Compares the whole text, and null means the dialog has no such button, which is how the
    // tests show that a plan cannot be confirmed.
    static QAbstractButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == text) return candidate;
        return nullptr;
    }
};

TEST_F(Dialogs, EachDialogStatesWhatHappensVerbatim) {
    // What one dialog must show. The role is checked too, because it is what separates a
    // destructive confirmation from an ordinary one.
    struct Expected {
        Confirmation kind;
        QString title;
        QString message;
        QString confirm;
        QMessageBox::ButtonRole role;
    };
    CleanupPlan plan;
    // 1500 and 500 bytes add up to the "2 kB" of the title, and one item for each destination
    // gives both counts and the sentence on emptying the Trash.
    plan.items = {item("/h/a", "Mezipaměť", Destination::quarantine, 1500),
                  item("/h/b", "Mezipaměť", Destination::trash, 500)};
    m_model.setPlan(plan);
    TrashPlan trash;
    trash.items = {TrashItem{"/h/.Trash/x", {}, {}, {}, {}}};
    m_model.setTrash(trash);
    LogRecord record;
    // The title names only the last part of this path, "Složka".
    record.originalPath = "/h/Library/Caches/Složka";
    record.bytes = 0;
    m_model.setPurging(record);
    LogRecord inTrash = record;
    inTrash.destination = Destination::trash;
    // The same trashed record stands here twice and is counted twice: 3 records in all, 1 from
    // quarantine and 2 from the Trash.
    m_model.setPurgingAll(shareRecords({record, inTrash, inTrash}));
    StartupItem login;
    login.label = "com.example.agent";
    // Makes the message open with the sentence saying that the item is running and will be ended
    // at once.
    login.running = true;
    m_model.setDisabling(login);
    m_model.setQuitting(RunningApp{.pid = 5, .name = "Editor", .bytes = 0, .executable = {}});
    // Built from the model's own home, so that the title can show it shortened to ~/Downloads.
    m_model.setRemovingDupFolder(m_model.home() + "/Downloads");

    const std::vector<Expected> table{
        {Confirmation::plan, "Odstranit 2 položek (2 kB)?",
         "Do karantény: 1 (30 dní lze obnovit v Historii). Do koše: 1. Místo se uvolní až po vyprázdnění.",
         "Odstranit", QMessageBox::DestructiveRole},
        {Confirmation::trash, "Trvale smazat 1 položek z koše (0 bajtů)?",
         "Tohle nejde vrátit zpět. Koš iCloud Drive zůstane.", "Smazat trvale", QMessageBox::DestructiveRole},
        {Confirmation::purge, QStringLiteral("Trvale smazat \u201ESložka\u201C (0 bajtů)?"), "Tohle nejde vrátit zpět.",
         "Smazat trvale", QMessageBox::DestructiveRole},
        {Confirmation::purgeAll, "Trvale smazat všech 3 položek (0 bajtů)?",
         "Tohle nejde vrátit zpět. Smaže se 1 položek z karantény a 2 z koše. Ostatní obsah koše zůstane.",
         "Smazat vše", QMessageBox::DestructiveRole},
        {Confirmation::disable, QStringLiteral("Vypnout \u201Ecom.example.agent\u201C?"),
         "Právě běží a hned se ukončí. Přestane se spouštět, dokud ho znovu nezapneš.", "Vypnout",
         QMessageBox::AcceptRole},
        {Confirmation::quit, "Ukončit aplikaci Editor?",
         "Aplikace se zavře běžným způsobem a případně se zeptá na uložení.", "Ukončit", QMessageBox::AcceptRole},
        {Confirmation::removeDupFolder, QStringLiteral("Odebrat složku \u201E~/Downloads\u201C?"),
         "Výsledek hledání se tím zahodí.", "Odebrat", QMessageBox::DestructiveRole},
    };
    // Matched to the table by index, so a row added or moved there needs the same change here;
    // otherwise one dialog's flag would be raised and another looked for.
    const std::vector<void (Model::*)(bool)> flags{&Model::setConfirmPlan,    &Model::setConfirmTrash,
                                                   &Model::setConfirmPurge,   &Model::setConfirmPurgeAll,
                                                   &Model::setConfirmDisable, &Model::setConfirmQuit,
                                                   &Model::setConfirmRemoveDupFolder};
    // Each round opens one dialog, checks it and cancels it before the next flag is raised, so no
    // two are open together.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Expected& e = table[i];
        (m_model.*flags[i])(true);
        QMessageBox* dialog = box(e.kind);
        ASSERT_NE(dialog, nullptr) << e.confirm.toStdString();
        EXPECT_EQ(dialog->text(), e.title);
        EXPECT_EQ(dialog->informativeText(), e.message);
        // With exactly two buttons, the confirming one and "Zrušit" found below are all the dialog
        // offers.
        ASSERT_EQ(dialog->buttons().size(), 2);
        QAbstractButton* confirm = button(dialog, e.confirm);
        ASSERT_NE(confirm, nullptr) << e.confirm.toStdString();
        EXPECT_EQ(dialog->buttonRole(confirm), e.role) << e.confirm.toStdString();
        QAbstractButton* cancel = button(dialog, "Zrušit");
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(dialog->buttonRole(cancel), QMessageBox::RejectRole);
        // Clicks the real button instead of calling reject(), so the path from the click to the
        // cleared flag is covered as well.
        QTest::mouseClick(cancel, Qt::LeftButton);
    }

    EXPECT_FALSE(m_model.confirmPlan() || m_model.confirmTrash() || m_model.confirmPurge() ||
                 m_model.confirmPurgeAll() || m_model.confirmDisable() || m_model.confirmQuit() ||
                 m_model.confirmRemoveDupFolder())
        << "\"Zrušit\" resets every flag";
    EXPECT_TRUE(m_model.plan() && m_model.trash() && m_model.purging() && m_model.disabling() && m_model.quitting() &&
                m_model.removingDupFolder())
        << "and keeps every value";
    // Cancelling must not shorten the list either: all three records are still there.
    EXPECT_EQ(m_model.purgingAll()->size(), 3u);
    EXPECT_TRUE(m_doubles.workspace->calls.empty()) << "\"Zrušit\" on the quit dialog quits nothing";
}

TEST_F(Dialogs, AnEmptyPlanOffersOnlyCancelAndAnAbsentPlanNoDialog) {
    CleanupPlan plan;
    // A refusal and no items: the dialog still opens, to tell the user what was refused, but it
    // has nothing to carry out.
    plan.refused = {RefusedItem{"/etc", Refusal::notAbsolute()}};
    m_model.setPlan(plan);
    m_model.setConfirmPlan(true);
    QMessageBox* dialog = box(Confirmation::plan);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Odstranit 0 položek (0 bajtů)?");
    EXPECT_EQ(dialog->informativeText(),
              "Do karantény: 0 (30 dní lze obnovit v Historii). Do koše: 0.\n\nOchrana odmítla: 1");
    EXPECT_EQ(button(dialog, "Odstranit"), nullptr);
    ASSERT_EQ(dialog->buttons().size(), 1);
    // The only button left is the cancelling one. Clicking it closes the first dialog before the
    // second half of the test raises the flag again.
    QTest::mouseClick(dialog->buttons().front(), Qt::LeftButton);

    m_model.setPlan(std::nullopt);
    m_model.setConfirmPlan(true);
    EXPECT_EQ(box(Confirmation::plan), nullptr);
    // The flag is taken back when there is no plan to show; left raised, it would claim an open
    // dialog that is not there.
    EXPECT_FALSE(m_model.confirmPlan());
}

TEST_F(Dialogs, TheOpenPlanDialogFollowsTheModel) {
    QMessageBox* dialog = planOfOneItem();
    ASSERT_NE(dialog, nullptr);
    // The pointer to the dialog is kept from before the change, so the new text must appear in the
    // open dialog and not in a newly built one.
    m_model.setSkippedRunning({"Slack"});
    EXPECT_TRUE(dialog->informativeText().endsWith("\n\nVynechám, protože aplikace běží: Slack"));
    // An empty plan, unlike an absent one, is still a plan: the dialog stays and only loses its
    // confirming button.
    m_model.setPlan(CleanupPlan{});
    EXPECT_EQ(button(dialog, "Odstranit"), nullptr) << "a plan without items can never be confirmed";
}

// A confirmed plan is carried out once: "Odstranit" hands it over whole
// rather than copying it on the window's thread, and the dialog, already
// closed, does not close again as the plan leaves the Model.
TEST_F(Dialogs, ConfirmingAPlanHandsItOverAndClosesTheDialogOnce) {
    QMessageBox* dialog = planOfOneItem();
    ASSERT_NE(dialog, nullptr);
    int finished = 0;
    // Counts how often the dialog closes. The plan leaving the model also changes what the dialog
    // follows, and a second close would make this 2.
    QObject::connect(dialog, &QDialog::finished, [&finished] { ++finished; });
    QAbstractButton* confirm = button(dialog, "Odstranit");
    ASSERT_NE(confirm, nullptr);

    QTest::mouseClick(confirm, Qt::LeftButton);

    EXPECT_FALSE(m_model.plan().has_value()) << "the plan went to be carried out";
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(m_model.confirmPlan());
    // The plan is gone although nothing could be carried out, so the error in the model is what
    // tells the user why.
    EXPECT_EQ(m_model.error(), QStringLiteral("Jádro není připravené. Spusť sken znovu."))
        << "without a scan's engine nothing runs, and the user is told";
}

TEST_F(Dialogs, APlanOfManyFindingsCountsAndSumsEveryItem) {
    // Every finding chosen, every third to review, in two folders; the
    // plan's order is not the findings' order.
    constexpr int kFindings = 3000;
    // The expected numbers follow from the index: of 0 to 2999, every third gives 1000 to review,
    // every fourth gives 750 for the Trash and leaves 2250 for quarantine, and 3000 items of 1000
    // bytes make 3 MB.
    std::vector<Finding> findings;
    CleanupPlan plan;
    for (int i = 0; i < kFindings; ++i) {
        Finding finding;
        finding.path = "/h/Library/Caches/" + std::string(i % 2 == 0 ? "a/" : "b/") + std::to_string(i);
        finding.level = i % 3 == 0 ? Level::review : Level::safe;
        findings.push_back(finding);
        plan.items.push_back(item(finding.path, "Mezipaměť", i % 4 == 0 ? Destination::trash : Destination::quarantine, 1000));
    }
    // Puts item and finding at different positions, so a count that paired them by index and not
    // by path would go wrong.
    std::ranges::reverse(plan.items);
    m_model.setFindings(std::move(findings));
    m_model.setPlan(plan);
    m_model.setConfirmPlan(true);

    QMessageBox* dialog = box(Confirmation::plan);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Odstranit 3000 položek (3 MB)?");
    EXPECT_EQ(dialog->informativeText(),
              "Do karantény: 2250 (30 dní lze obnovit v Historii). Do koše: 750. Místo se uvolní až po "
              "vyprázdnění.\n\nPozor: položky označené žlutě, tedy ke kontrole: 1000.");
    ASSERT_NE(button(dialog, "Odstranit"), nullptr);

    // A finding listed twice counts its item once; a case variant is another path.
    std::vector<Finding> again = m_model.findings();
    // The first finding is number 0, which is to review; counted once for each finding, it would
    // raise the sum to 1001.
    again.push_back(again.front());
    // Number 3, also to review, now under a path that differs only in the case of one letter. No
    // item has that path, so the count stays at 1000.
    Finding variant = again[3];
    variant.path = "/H/Library/Caches/b/3";
    again.push_back(variant);
    m_model.setFindings(std::move(again));
    // The dialog has been open since before the findings changed, so this also shows that its
    // message follows them.
    EXPECT_TRUE(dialog->informativeText().endsWith("ke kontrole: 1000.")) << dialog->informativeText().toStdString();
}

// A row arranges both the plan and what the message takes from the model: findings, skipped apps,
// the app being uninstalled, its helpers and related files.
struct MessageCase {
    const char* rule;
    std::function<void(Model&, CleanupPlan&)> arrange;
    std::string message;
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.rule; }

class PlanMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PlanMessage, ListsWhatThePlanDoes) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    CleanupPlan plan;
    GetParam().arrange(model, plan);
    // The message is computed straight from model and plan, so these rows need neither a window
    // nor an open dialog.
    EXPECT_EQ(Confirmations::planMessage(model, plan).toStdString(), GetParam().message);
}

// Space comes free only once the Trash is emptied, so only a plan that
// sends something there says so.
std::string line(int quarantine, int trash) {
    // The sentence with the two counts that most rows end or begin with, built once here so that a
    // row states just its numbers.
    std::string text = "Do karantény: " + std::to_string(quarantine) + " (30 dní lze obnovit v Historii). Do koše: " +
                       std::to_string(trash) + ".";
    if (trash > 0) text += " Místo se uvolní až po vyprázdnění.";
    return text;
}

// The reason "Duplicita" is what makes the message list the paths. They are numbered from 1, as in
// listed() below.
std::vector<PlanItem> duplicates(int count) {
    std::vector<PlanItem> items;
    for (int i = 1; i <= count; ++i) items.push_back(item("/d/" + std::to_string(i), "Duplicita", Destination::trash));
    return items;
}

// Each path ends with its own line break, so one more "\n" after the list makes the blank line
// before the next paragraph.
std::string listed(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "/d/" + std::to_string(i) + "\n";
    return text;
}

const char* const kDuplicateNote = "Každá zůstane aspoň v jedné kopii; těsně před přesunem se obsah porovná znovu.";

// The duplicate rows sit on both sides of the limit: eight paths are listed whole, while of nine
// the first eight are shown and an ellipsis stands for the rest.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlanMessage,
    ::testing::Values(
        MessageCase{"refusedWhereItsDiskKeepsNoMarkNamedWithTheReason",
                    [](Model&, CleanupPlan& p) {
                        // Seven are refused in all, /etc and the six on the disk. Only the six are
                        // named, by file name and with their reason: the first five are written
                        // out and the sixth becomes the ellipsis.
                        p.items = {item("/h/a", "x", Destination::quarantine)};
                        p.refused = {RefusedItem{"/etc", Refusal::notAbsolute()}};
                        for (const char* name : {"a.log", "b", "c", "d", "e", "f"})
                            p.refused.push_back(RefusedItem{std::string("/mnt/usb/") + name, Refusal::unrecognisable()});
                    },
                    (line(1, 0) +
                     "\n\nOchrana odmítla: 7\n\na.log, b, c, d, e, \u2026: Disk neuchovává, kdy položka vznikla, "
                     "takže by ji aplikace později nepoznala. Zůstává na místě.")},
        MessageCase{"junkWithReviewSkippedAndRefused",
                    [](Model& m, CleanupPlan& p) {
                        p.items = {item("/h/a", "x", Destination::quarantine), item("/h/b", "x", Destination::trash)};
                        p.refused = {RefusedItem{"/etc", Refusal::notAbsolute()}, RefusedItem{"/usr", Refusal::notAbsolute()}};
                        // The finding for /h/b is set twice but matches one item, so the message
                        // says 1. The row also fixes the order of the paragraphs: counts, items to
                        // review, skipped apps, refusals.
                        Finding review;
                        review.path = "/h/b";
                        review.level = Level::review;
                        Finding twice = review;
                        m.setFindings({review, twice});
                        m.setSkippedRunning({"Slack", "Code"});
                    },
                    (line(1, 1) +
                     "\n\nPozor: položky označené žlutě, tedy ke kontrole: 1.\n\nVynechám, protože aplikace "
                     "běží: Slack, Code\n\nOchrana odmítla: 2")
},
        MessageCase{"eightDuplicatesNoEllipsis", [](Model&, CleanupPlan& p) { p.items = duplicates(8); },
                    (listed(8) + "\n" + kDuplicateNote + "\n\n" + line(0, 8))},
        MessageCase{"nineDuplicatesEllipsis", [](Model&, CleanupPlan& p) { p.items = duplicates(9); },
                    (listed(8) + "\u2026\n\n" + kDuplicateNote + "\n\n" + line(0, 9))},
        MessageCase{"storageShowsItsPath",
                    [](Model&, CleanupPlan& p) { p.items = {item("/h/Movies", "Úložiště", Destination::trash)}; },
                    ("/h/Movies\n\n" + line(0, 1))},
        MessageCase{"quarantineOnlyWaitsForNoEmptying",
                    [](Model&, CleanupPlan& p) {
                        p.items = {item("/h/a", "x", Destination::quarantine), item("/h/b", "x", Destination::quarantine)};
                    },
                    "Do karantény: 2 (30 dní lze obnovit v Historii). Do koše: 0."},
        MessageCase{"uninstallHelpersOnceSortedAndUncertainFiles",
                    [](Model& m, CleanupPlan& p) {
                        // Three items, the app itself and two others, make the "(2)" of the
                        // message. Their reason begins with "Odinstalace: ", and the message takes
                        // the uninstall form instead of the counts.
                        p.items = {item("/A/Tool.app", "Odinstalace: Tool", Destination::trash),
                                   item("/h/Library/Tool", "Odinstalace: Tool", Destination::trash),
                                   item("/h/Library/Prefs", "Odinstalace: Tool", Destination::trash)};
                        InstalledApp app;
                        app.path = "/A/Tool.app";
                        app.name = "Tool";
                        m.setUninstalling(app);
                        // Helpers are named by the last part of their path. "zeta" comes from two
                        // of them and is written once, and "Alpha" goes before it although it was
                        // given second.
                        m.setHelpers({{1, "/A/Tool.app/b/zeta"}, {2, "/A/Tool.app/a/Alpha"}, {3, "/A/Tool.app/c/zeta"}});
                        // The uncertain file is listed twice and counted once, and the certain one
                        // is left out, hence "(1)".
                        m.setRelated({related("/h/Library/Tool", false), related("/h/Library/Tool", false),
                                      related("/h/Library/Prefs", true)});
                    },
                    "Odinstaluje Tool a přesune související položky (2) do koše. Obnovit je půjde v Historii, dokud "
                    "koš nevysypeš.\n\nNejdřív ukončí pomocné programy: Alpha, zeta\n\nPozor: oranžové položky (1) "
                    "můžou obsahovat data (zprávy, projekty) nebo patřit i jiné aplikaci."},
        MessageCase{"uninstallWithoutRelatedFiles",
                    [](Model& m, CleanupPlan& p) {
                        // With neither helpers nor related files, both of their paragraphs are
                        // dropped and the count reads 0.
                        p.items = {item("/A/Tool.app", "Odinstalace: Tool", Destination::trash)};
                        InstalledApp app;
                        app.name = "Tool";
                        m.setUninstalling(app);
                    },
                    "Odinstaluje Tool a přesune související položky (0) do koše. Obnovit je půjde v Historii, dokud "
                    "koš nevysypeš."}),
    [](const auto& info) { return std::string(info.param.rule); });

// A plan dialog is as wide as its longest line, within the screen: a path of
// an ordinary depth and each sentence read on one line of their own, where a
// dialog as wide as its title broke them after every few words and folders.
struct WidthCase {
    const char* rule;
    std::function<void(Model&, CleanupPlan&)> arrange;
};

void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.rule; }

// Every row opens a real dialog, as the width depends on the font and the style in use and cannot
// be told from the text alone.
class PlanDialogWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PlanDialogWidth, ReadsEachPathAndSentenceWhole) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    QWidget window;
    window.resize(1100, 720);
    window.show();
    Confirmations confirmations(model, &window);
    CleanupPlan plan;
    GetParam().arrange(model, plan);
    model.setPlan(plan);
    model.setConfirmPlan(true);
    auto* dialog = qobject_cast<QMessageBox*>(confirmations.dialog(Confirmation::plan).openDialog());
    ASSERT_NE(dialog, nullptr);
    // The label has its final width only once the dialog is laid out and on the screen; measured
    // earlier, the room below could be wrong.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The name Qt itself gives the label of a message box's informative text. The check after it
    // stops the test if no label has that name.
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(message, nullptr);
    // A line longer than a reading width may wrap, at its spaces; the
    // quarantine sentence and a path of an ordinary depth stay whole.
    constexpr int kReadingWidth = 600;
    // Measured with the label's own font and against its contents alone, since those decide where
    // the text wraps.
    const QFontMetrics metrics(message->font());
    const int room = message->contentsRect().width();
    // The blank lines between paragraphs have nothing to measure and are dropped.
    for (const QString& line : dialog->informativeText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int length = metrics.horizontalAdvance(line);
        // Paths and the quarantine sentence must fit at full length. Any other line needs room for
        // itself or for 600 px, whichever is less: one of 400 px needs 400, one of 900 px needs
        // 600 and may wrap.
        const bool whole = line.startsWith(QLatin1Char('/')) || line.startsWith(QStringLiteral("Do karantény"));
        EXPECT_GE(room, whole ? length : std::min(length, kReadingWidth))
            << "broken: " << line.toStdString() << " (" << length << " px) in a dialog " << dialog->width() << " px wide";
    }
    // Taken from the screen the dialog is on, without panels, and compared with the width
    // including the window's frame, so the dialog cannot meet the rule above by running off the
    // screen.
    const QRect screen = dialog->screen()->availableGeometry();
    EXPECT_LE(dialog->frameGeometry().width(), screen.width()) << "within the screen";
}

// One row for each form of the message: counts alone, a single path, several paths with the note
// on copies, and the uninstall sentences. Each has a different longest line.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanDialogWidth,
    ::testing::Values(
        WidthCase{"fewFindings",
                  [](Model&, CleanupPlan& p) { p.items = {item("/h/a", "Mezipaměť", Destination::quarantine, 900)}; }},
        WidthCase{"storageItem",
                  [](Model&, CleanupPlan& p) {
                      // The path contains spaces, at which a narrower label would break it.
                      p.items = {item("/home/ann/Documents/Projekty 2024/Výroční zpráva/Podklady/fotky-archiv.zip",
                                      "Úložiště", Destination::trash, 40'000'000)};
                  }},
        WidthCase{"duplicates",
                  [](Model&, CleanupPlan& p) {
                      p.items = {item("/home/ann/Downloads/Older/report (final).pdf", "Duplicita", Destination::trash),
                                 item("/home/ann/Pictures/2023/Dovolená u moře/IMG_20230712_101512.jpg", "Duplicita",
                                      Destination::trash)};
                  }},
        WidthCase{"uninstallWithUncertainFiles",
                  [](Model& m, CleanupPlan& p) {
                      InstalledApp app;
                      app.name = "Editor";
                      m.setUninstalling(app);
                      p.items = {item("/Applications/Editor.app", "Odinstalace: Editor", Destination::trash),
                                 item("/h/Library/Application Support/Editor", "Odinstalace: Editor", Destination::trash)};
                      // Marked uncertain to bring in the warning paragraph, one more long sentence
                      // to measure.
                      m.setRelated({related("/h/Library/Application Support/Editor", false)});
                  }}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
