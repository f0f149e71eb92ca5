// Names and paths in the confirmation dialogs appear exactly as they are on
// disk: a name that looks like markup is not read as markup, and a name that
// holds "%1" does not take the place of another value of the sentence.
#include "Model/Model.h"
#include "Shell/Confirmations.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Feeds two awkward names through the confirmation dialogs and compares the text a user would see
// with the name itself. Each test puts its data into the Model, raises the matching flag and calls
// a fixture helper, which opens the dialog, reads both labels and rejects it. The rejection lowers
// the flag, so the next case can raise it again on the same model.
const std::string kMarkup = "<b>x.log";
// In a chained arg() the name would go in first and its own "%1" would then take the next value:
// "%1 (%2)" would end as "2,2 MB setup.pkg (%2)".
const std::string kPlaceholder = "%1 setup.pkg";

// What the user reads in a label: rich text is shown as its rendering.
QString renderedText(const QLabel* label) {
    // A missing label yields a text that no expectation matches, so the comparison fails with a
    // readable value instead of a null dereference.
    if (label == nullptr) return QStringLiteral("(no label)");
    // Under AutoText, Qt itself guesses from the text, and "/h/<b>x.log" counts as rich. It would
    // render as "/h/x.log", which is the loss these tests look for.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

struct Shown {
    QString title;
    QString message;
};

// Reads the labels QMessageBox creates under these object names, because its text() would return
// the source string and hide a markup rendering. The dialog must not be null.
Shown shownIn(QDialog* dialog) {
    return {renderedText(dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))),
            renderedText(dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))};
}

PlanItem planItem(std::string path, std::string reason, std::int64_t bytes) {
    PlanItem item;
    item.approved.path = std::move(path);
    item.reason = std::move(reason);
    item.destination = Destination::trash;
    item.measurement.bytes = bytes;
    return item;
}

SystemItem systemItem(const std::string& name) {
    SystemItem item;
    item.path = "/Library/LaunchDaemons/" + name;
    return item;
}

// Members are built in this order and destroyed in reverse, so the model and the window outlive
// both hosts that refer to them.
class DialogNames : public ::testing::Test {
protected:
    test::TestFacilities m_doubles;
    Model m_model{nullptr, m_doubles.facilities("/nonexistent/home")};
    QWidget m_window;
    Confirmations m_confirmations{m_model, &m_window};
    SystemConfirmation m_system{m_model, &m_window};

    DialogNames() { m_window.show(); }

    // The caller must have filled the Model and raised the flag for this kind. The texts are
    // copied before reject(), after which the dialog may no longer exist.
    Shown open(Confirmation kind) {
        QDialog* dialog = m_confirmations.dialog(kind).openDialog();
        if (dialog == nullptr) return {QStringLiteral("(no dialog)"), {}};
        const Shown shown = shownIn(dialog);
        dialog->reject();
        return shown;
    }

    // Sets the action before the flag, since raising the flag is what builds the dialog from it.
    Shown openSystem(SystemAction::Kind kind) {
        m_model.setSystemAction(SystemAction{.kind = std::move(kind)});
        m_model.setConfirmSystem(true);
        QDialog* dialog = m_system.dialog().openDialog();
        if (dialog == nullptr) return {QStringLiteral("(no dialog)"), {}};
        const Shown shown = shownIn(dialog);
        dialog->reject();
        return shown;
    }
};

TEST_F(DialogNames, UserSideDialogsShowNamesAndPathsAsTheyAre) {
    CleanupPlan storage;
    storage.items = {planItem("/h/" + kMarkup, "Úložiště", 2'200'000)};
    m_model.setPlan(storage);
    m_model.setConfirmPlan(true);
    const Shown plan = open(Confirmation::plan);
    EXPECT_EQ(plan.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("/h/<b>x.log"));
    // planItem sends everything to the trash, so the quarantine count is 0, and it must follow the
    // listed path after one blank line.
    EXPECT_TRUE(plan.message.contains(QStringLiteral("\n\nDo karantény: 0"))) << plan.message.toStdString();

    CleanupPlan duplicates;
    duplicates.items = {planItem("/h/" + kMarkup, "Duplicita", 1), planItem("/h/" + kPlaceholder, "Duplicita", 1)};
    m_model.setPlan(duplicates);
    m_model.setConfirmPlan(true);
    // Both paths stand on lines of their own in plan order, and the "%1" in the second survives
    // the values filled in further down.
    EXPECT_TRUE(open(Confirmation::plan).message.startsWith(QStringLiteral("/h/<b>x.log\n/h/%1 setup.pkg\n\n")));

    InstalledApp app;
    app.name = kPlaceholder;
    m_model.setUninstalling(app);
    CleanupPlan uninstall;
    // With an application set as being uninstalled, the message names it and counts the rest:
    // three items less the application itself give the "(2)" expected below.
    uninstall.items = {planItem("/Applications/a.app", "Aplikace", 1), planItem("/h/one", "Aplikace", 1),
                       planItem("/h/two", "Aplikace", 1)};
    m_model.setPlan(uninstall);
    m_model.setConfirmPlan(true);
    EXPECT_TRUE(open(Confirmation::plan)
                    .message.startsWith(QStringLiteral("Odinstaluje %1 setup.pkg a přesune související položky (2) do koše.")));
    m_model.setUninstalling(std::nullopt);

    for (const std::string& name : {kMarkup, kPlaceholder}) {
        LogRecord record;
        record.originalPath = "/h/Downloads/" + name;
        record.bytes = 2'200'000;
        m_model.setPurging(record);
        m_model.setConfirmPurge(true);
        // A single arg() does not scan the inserted name again, so the expected title keeps its
        // "%1". The size is in decimal units: 2,200,000 bytes read as 2,2 MB.
        EXPECT_EQ(open(Confirmation::purge).title,
                  QStringLiteral("Trvale smazat \u201E%1\u201C (2,2 MB)?").arg(QString::fromStdString(name)));

        StartupItem login;
        login.label = name;
        m_model.setDisabling(login);
        m_model.setConfirmDisable(true);
        EXPECT_EQ(open(Confirmation::disable).title,
                  QStringLiteral("Vypnout \u201E%1\u201C?").arg(QString::fromStdString(name)));

        m_model.setQuitting(RunningApp{.pid = 5, .name = name, .bytes = 0, .executable = {}});
        m_model.setConfirmQuit(true);
        EXPECT_EQ(open(Confirmation::quit).title, QStringLiteral("Ukončit aplikaci %1?").arg(QString::fromStdString(name)));
    }
}

TEST_F(DialogNames, SystemDialogShowsNamesAsTheyAre) {
    // Only the last path component is listed, so "/Library/LaunchDaemons/<b>x.log" appears as
    // "<b>x.log", one name to a line.
    const Shown removal = openSystem(SystemAction::Remove{{systemItem(kMarkup), systemItem(kPlaceholder)}});
    EXPECT_EQ(removal.message, QStringLiteral("Přesunou se do systémové karantény, odkud je jde 30 dní obnovit:\n"
                                              "<b>x.log\n%1 setup.pkg"));

    for (const std::string& name : {kMarkup, kPlaceholder}) {
        const QString shownName = QString::fromStdString(name);
        // The false asks for the item to be switched off, which selects the "Vypnout" title.
        EXPECT_EQ(openSystem(SystemAction::Toggle{systemItem(name), false}).title,
                  QStringLiteral("Vypnout \u201E%1\u201C?").arg(shownName));
        InstalledApp app;
        app.name = name;
        EXPECT_EQ(openSystem(SystemAction::Uninstall{app, {}, {}, {}}).title,
                  QStringLiteral("Odinstalovat %1?").arg(shownName));
    }
}

} // namespace
} // namespace velmora
