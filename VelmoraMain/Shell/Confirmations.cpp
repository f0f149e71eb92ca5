/*
 * Asks the user before the Model carries out something, and carries it out only on the confirming
 * click. A DialogSpec describes each of the seven dialogs here as functions of the Model, and
 * makeDialog() turns one into a message box that rewrites itself while open as the Model changes.
 * The constructors tie each builder to a flag of the Model through a FlagDialog; the system
 * confirmation gets its box from elsewhere but is tied the same way. Boxes and slots keep
 * references to the Model, so it must outlive them.
 */
#include "Shell/Confirmations.h"

#include "Controls/ByteText.h"
#include "Controls/HomeRelative.h"
#include "Controls/PlainMessageBox.h"
#include "Pages/System/SystemConfirmationDialog.h"
#include "Support/PathText.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

namespace velmora {
namespace {

using F = Model::Field;

// What a box shows at one moment. With `confirmable` false the box still opens with its texts but
// offers only the cancel button.
struct DialogTexts {
    QString title;
    QString message;
    bool confirmable = true;
};

// One dialog: its texts as the model stands (none: nothing to confirm), the
// confirming button, the model fields its texts read, and what it starts.
struct DialogSpec {
    // Called at the opening and after each watched change, so it must read everything from the
    // Model it is given and keep nothing from an earlier call.
    std::function<std::optional<DialogTexts>(const Model&)> texts;
    QString confirm;
    // Chooses the confirming button's role, destructive or accepting; it changes nothing about
    // what is run.
    bool destructive = true;
    // Must name the fields whose change should alter the texts: a change in a field left out
    // leaves the open box showing its old words and numbers.
    std::vector<F> watched;
    // Reads the Model at the click, not at the opening, so it acts on what the box last showed
    // only as long as `watched` covers the value it uses.
    std::function<void(Model&)> run;
};

// Returns the box without opening it, or null when the texts say there is nothing to confirm. The
// box belongs to `parent`.
QDialog* makeDialog(Model& model, QWidget* parent, const DialogSpec& spec) {
    // A plan's texts walk all its items: they are made once for the opening
    // and again only when a field they read changes.
    std::optional<DialogTexts> opening = spec.texts(model);
    // Checked before the box is created, so the early return leaves no widget behind under the
    // parent.
    if (!opening) return nullptr;
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QString());
    QPushButton* cancel = box->addButton(Confirmations::tr("Zrušit"), QMessageBox::RejectRole);
    // Both Escape and Enter cancel, so a key pressed by habit never confirms.
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    // `show` is copied into the connection below, and both copies must see the same button; the
    // shared pointer gives them one slot, and the QPointer in it becomes null if the button is
    // deleted.
    auto confirm = std::make_shared<QPointer<QPushButton>>();

    // Brings the box in line with one set of texts; it serves the opening and every later change.
    // `spec` is copied because the caller's one may be a temporary that is gone before the box
    // closes.
    const auto show = [box, confirm, spec, &model](const std::optional<DialogTexts>& texts) {
        // The subject disappeared from the Model while the box was open, so there is nothing left
        // to confirm and the box closes as if cancelled.
        if (!texts) {
            box->reject();
            return;
        }
        setPlainTexts(*box, texts->title, texts->message);
        fitMessageWidth(*box);
        // The button is added or removed only when confirmability flips. A plan that shrinks from
        // 3 items to 0 loses the button, and one that grows again gets a new one; a change from 3
        // to 2 leaves it alone and alters only the texts.
        if (texts->confirmable && !*confirm) {
            *confirm = box->addButton(spec.confirm, spec.destructive ? QMessageBox::DestructiveRole
                                                                     : QMessageBox::AcceptRole);
            QObject::connect(*confirm, &QPushButton::clicked, box, [spec, &model] { spec.run(model); });
        } else if (!texts->confirmable && *confirm) {
            // removeButton() takes the button out of the box but does not delete it, so that is
            // done separately, and the slot is cleared so that a later change can add a new one.
            box->removeButton(*confirm);
            (*confirm)->deleteLater();
            *confirm = nullptr;
        }
    };
    // `box` is the context object, so the connection also ends if the box is destroyed without
    // finishing.
    const QMetaObject::Connection following =
        QObject::connect(&model, &Model::changed, box, [show, spec, &model](F field) {
            if (std::ranges::find(spec.watched, field) != spec.watched.end()) show(spec.texts(model));
        });
    // A closed dialog no longer follows the Model: what it started may take
    // the value it confirmed.
    QObject::connect(box, &QDialog::finished, box, [following] { QObject::disconnect(following); });
    show(opening);
    return box;
}

// Czech quotation marks, low before and high after: Foto becomes „Foto“.
QString quoted(const std::string& name) {
    return QStringLiteral("\u201E") + QString::fromStdString(name) + QStringLiteral("\u201C");
}

// An empty plan still opens, without its confirming button, because the message may have refused
// items or skipped apps to report. The watched fields are the plan and the five others that
// planMessage() reads. Confirming moves the plan out of the Model into its execution, and the
// call's result is dropped.
DialogSpec planDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            if (!m.plan()) return std::nullopt;
            const CleanupPlan& plan = *m.plan();
            return DialogTexts{Confirmations::tr("Odstranit %1 položek (%2)?")
                                   .arg(QString::number(plan.items.size()), byteText(plan.bytes())),
                               Confirmations::planMessage(m, plan), !plan.items.empty()};
        },
        Confirmations::tr("Odstranit"),
        true,
        {F::plan, F::findings, F::related, F::helpers, F::skippedRunning, F::uninstalling},
        [](Model& m) { (void)m.executePlan(m.takePlan()); },
    };
}

// The count and the size come from the same trash value, and a change to it rewrites both while
// the box is open.
DialogSpec trashDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            if (!m.trash()) return std::nullopt;
            return DialogTexts{Confirmations::tr("Trvale smazat %1 položek z koše (%2)?")
                                   .arg(QString::number(m.trash()->items.size()), byteText(m.trash()->bytes())),
                               Confirmations::tr("Tohle nejde vrátit zpět. Koš iCloud Drive zůstane.")};
        },
        Confirmations::tr("Smazat trvale"),
        true,
        {F::trash},
        [](Model& m) { (void)m.emptyTrash(*m.trash()); },
    };
}

// Names the item by the last component of its original path, the name the user knew it by, not by
// where it is kept now.
DialogSpec purgeDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            if (!m.purging()) return std::nullopt;
            return DialogTexts{Confirmations::tr("Trvale smazat %1 (%2)?")
                                   .arg(quoted(lastPathComponent(m.purging()->originalPath)),
                                        byteText(m.purging()->bytes)),
                               Confirmations::tr("Tohle nejde vrátit zpět.")};
        },
        Confirmations::tr("Smazat trvale"),
        true,
        {F::purging},
        [](Model& m) {
            (void)m.purge(*m.purging());
        },
    };
}

// Every record whose destination is not quarantine is counted as lying in the Trash: of 5 records
// with 2 in quarantine, the message says 2 and 3. The size in the title is the sum over both
// groups.
DialogSpec purgeAllDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            std::int64_t bytes = 0;
            std::size_t quarantined = 0;
            for (const LogRecord& record : *m.purgingAll()) {
                bytes += record.bytes;
                if (record.destination == Destination::quarantine) ++quarantined;
            }
            const std::size_t all = m.purgingAll()->size();
            return DialogTexts{
                Confirmations::tr("Trvale smazat všech %1 položek (%2)?").arg(QString::number(all), byteText(bytes)),
                Confirmations::tr("Tohle nejde vrátit zpět. Smaže se %1 položek z karantény a %2 z koše. "
                                  "Ostatní obsah koše zůstane.")
                    .arg(QString::number(quarantined), QString::number(all - quarantined))};
        },
        Confirmations::tr("Smazat vše"),
        true,
        {F::purgingAll},
        [](Model& m) {
            (void)m.purgeAll(m.purgingAll());
        },
    };
}

// The sentence about ending the item at once is put in front only while it runs; the other
// sentence holds in both cases. The button is not destructive, since the item can be turned on
// again.
DialogSpec disableDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            if (!m.disabling()) return std::nullopt;
            QString message = Confirmations::tr("Přestane se spouštět, dokud ho znovu nezapneš.");
            if (m.disabling()->running)
                message = Confirmations::tr("Právě běží a hned se ukončí.") + QLatin1Char(' ') + message;
            return DialogTexts{Confirmations::tr("Vypnout %1?").arg(quoted(m.disabling()->label)), message};
        },
        Confirmations::tr("Vypnout"),
        false,
        {F::disabling},
        [](Model& m) { (void)m.setStartup(*m.disabling(), false); },
    };
}

// The button is not marked destructive: the app is asked to close in the ordinary way and may
// still offer to save.
DialogSpec quitDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            if (!m.quitting()) return std::nullopt;
            return DialogTexts{
                Confirmations::tr("Ukončit aplikaci %1?").arg(QString::fromStdString(m.quitting()->name)),
                Confirmations::tr("Aplikace se zavře běžným způsobem a případně se zeptá na uložení.")};
        },
        Confirmations::tr("Ukončit"),
        false,
        {F::quitting},
        [](Model& m) { m.quit(*m.quitting()); },
    };
}

DialogSpec removeDupFolderDialog() {
    return {
        [](const Model& m) -> std::optional<DialogTexts> {
            if (!m.removingDupFolder()) return std::nullopt;
            // quoted() takes a std::string, while homeRelative() gives Qt text, so the marks are
            // joined on here.
            return DialogTexts{Confirmations::tr("Odebrat složku %1?")
                                   .arg(QStringLiteral("\u201E") + homeRelative(*m.removingDupFolder(), m.home()) +
                                        QStringLiteral("\u201C")),
                               Confirmations::tr("Výsledek hledání se tím zahodí.")};
        },
        Confirmations::tr("Odebrat"),
        true,
        {F::removingDupFolder},
        [](Model& m) { m.removeDupFolder(*m.removingDupFolder()); },
    };
}

// Keeps the function, not a finished spec, so the spec and its translated texts are made anew for
// every box.
DialogBuilder builderOf(DialogSpec (*spec)()) {
    return [spec](Model& model, QWidget* parent) { return makeDialog(model, parent, spec()); };
}

// Limits on the names listed in a message, so that a large plan does not stretch the box; an
// ellipsis stands for the rest.
constexpr std::size_t kListedDuplicates = 8;
constexpr qsizetype kListedUnmarked = 5;

} // namespace

// The switch has no default, so a compiler can warn when a new kind lacks its case. The null
// builder after it is reached only by a value outside the listed kinds.
DialogBuilder confirmationBuilder(Confirmation kind) {
    switch (kind) {
    case Confirmation::plan: return builderOf(planDialog);
    case Confirmation::trash: return builderOf(trashDialog);
    case Confirmation::purge: return builderOf(purgeDialog);
    case Confirmation::purgeAll: return builderOf(purgeAllDialog);
    case Confirmation::disable: return builderOf(disableDialog);
    case Confirmation::quit: return builderOf(quitDialog);
    case Confirmation::removeDupFolder: return builderOf(removeDupFolderDialog);
    }
    return nullptr;
}

DialogBuilder systemConfirmationBuilder() { return makeSystemConfirmation; }

// Composes the message in paragraphs. The opening part depends on whether an app is being
// uninstalled or a general plan is confirmed; the notes on running apps and refused items follow
// in both cases, each only when it has something to say.
QString Confirmations::planMessage(const Model& model, const CleanupPlan& plan) {
    const std::vector<PlanItem>& items = plan.items;
    const QString blank = QStringLiteral("\n\n");
    const auto pathOf = [](const PlanItem& item) { return QString::fromStdString(item.approved.path); };

    QString text;
    if (const std::optional<InstalledApp>& app = model.uninstalling()) {
        // One item stands for the app itself, so 7 items are announced as 6 related ones. An empty
        // plan is handled apart because subtracting 1 from an unsigned 0 would wrap to a huge
        // number.
        text = tr("Odinstaluje %1 a přesune související položky (%2) do koše. Obnovit je půjde v Historii, dokud "
                  "koš nevysypeš.")
                   .arg(QString::fromStdString(app->name), QString::number(items.empty() ? 0 : items.size() - 1));
        if (!model.helpers().empty()) {
            // The set also drops repeats: two processes of the same name are listed once.
            std::set<std::string> names;  // std::string orders by plain byte comparison
            for (const AppProcess& helper : model.helpers()) names.insert(helper.name());
            QStringList listed;
            for (const std::string& name : names) listed << QString::fromStdString(name);
            text += blank + tr("Nejdřív ukončí pomocné programy: %1").arg(listed.join(QStringLiteral(", ")));
        }
        // The set holds views, not copies, so the Model's list must stay unchanged until the count
        // below is done.
        std::unordered_set<std::string_view> uncertainPaths;
        for (const RelatedFile& file : model.related())
            if (!file.certain) uncertainPaths.insert(file.path);
        // Counts the plan's items, not the related files: with 3 uncertain files of which only 1
        // is in the plan, the warning says 1.
        const auto uncertain = std::ranges::count_if(
            items, [&](const PlanItem& item) { return uncertainPaths.contains(item.approved.path); });
        if (uncertain > 0)
            text += blank + tr("Pozor: oranžové položky (%1) můžou obsahovat data (zprávy, projekty) nebo patřit i "
                               "jiné aplikaci.")
                                .arg(uncertain);
    } else {
        if (!items.empty()) {
            // The first item's reason speaks for the whole plan. It is compared as plain text, so
            // whoever fills in the reasons must write exactly these words; with others the paths
            // are simply not listed.
            const std::string& reason = items.front().reason;
            if (reason == "Úložiště") {
                text = pathOf(items.front()) + blank;
            } else if (reason == "Duplicita") {
                QStringList lines;
                // Ten duplicates give 8 paths and a line with an ellipsis; exactly 8 give 8 paths
                // and no ellipsis.
                for (std::size_t i = 0; i < std::min(items.size(), kListedDuplicates); ++i) lines << pathOf(items[i]);
                if (items.size() > kListedDuplicates) lines << QStringLiteral("\u2026");
                text = lines.join(QLatin1Char('\n')) + blank +
                       tr("Každá zůstane aspoň v jedné kopii; těsně před přesunem se obsah porovná znovu.") + blank;
            }
        }
        // Whatever does not go to quarantine is counted as going to the Trash: 12 items with 5 for
        // quarantine leave 7. The size is cast because the count is signed.
        const auto quarantined = std::ranges::count(items, Destination::quarantine, &PlanItem::destination);
        const auto trashed = static_cast<qsizetype>(items.size()) - quarantined;
        text += tr("Do karantény: %1 (30 dní lze obnovit v Historii). Do koše: %2.")
                    .arg(QString::number(quarantined), QString::number(trashed));
        // The sentence speaks of emptying the Trash: a plan that sends nothing there leaves it out.
        if (trashed > 0) text += QLatin1Char(' ') + tr("Místo se uvolní až po vyprázdnění.");
        // A plan of every finding meets every finding once: looked up, not searched.
        std::unordered_set<std::string_view> reviewPaths;
        for (const Finding& finding : model.findings())
            if (finding.level == Level::review) reviewPaths.insert(finding.path);
        // Only findings that are in the plan count; one at the review level that was not selected
        // raises no warning.
        const auto review = std::ranges::count_if(
            items, [&](const PlanItem& item) { return reviewPaths.contains(item.approved.path); });
        if (review > 0) text += blank + tr("Pozor: položky označené žlutě, tedy ke kontrole: %1.").arg(review);
    }

    if (!model.skippedRunning().empty()) {
        QStringList names;
        for (const std::string& name : model.skippedRunning()) names << QString::fromStdString(name);
        text += blank + tr("Vynechám, protože aplikace běží: %1").arg(names.join(QStringLiteral(", ")));
    }
    // This number covers all refusals, including the unrecognisable items named next: with 3
    // refused and 1 of them unrecognisable, it says 3 and the following paragraph names the one.
    if (!plan.refused.empty()) text += blank + tr("Ochrana odmítla: %1").arg(plan.refused.size());
    QStringList unmarked;
    for (const RefusedItem& refused : plan.refused)
        if (refused.refusal.kind() == Refusal::Kind::unrecognisable)
            unmarked << QString::fromStdString(lastPathComponent(refused.path));
    if (!unmarked.isEmpty()) {
        // Six names become the first 5 and an ellipsis. They share one explanation, so it is
        // written once, after the list.
        if (unmarked.size() > kListedUnmarked) unmarked = unmarked.first(kListedUnmarked) << QStringLiteral("\u2026");
        text += blank + unmarked.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                QString::fromStdString(Refusal::unrecognisable().explanation());
    }
    return text;
}

// Creates all seven dialogs at once, each stored under the number of its kind.
Confirmations::Confirmations(Model& model, QWidget* window) : QObject(window) {
    // The field, getter and setter of a call must belong to the same flag. The accessors of all
    // flags have the same types, so a mixed-up pair would still compile. The inner lambdas copy
    // the member pointers because they outlive this call.
    const auto add = [&](Confirmation kind, F field, bool (Model::*get)() const, void (Model::*set)(bool)) {
        m_dialogs[static_cast<std::size_t>(kind)] =
            new FlagDialog(model, field, [get](const Model& m) { return (m.*get)(); },
                           [set](Model& m, bool value) { (m.*set)(value); }, confirmationBuilder(kind), window);
    };
    add(Confirmation::plan, F::confirmPlan, &Model::confirmPlan, &Model::setConfirmPlan);
    add(Confirmation::trash, F::confirmTrash, &Model::confirmTrash, &Model::setConfirmTrash);
    add(Confirmation::purge, F::confirmPurge, &Model::confirmPurge, &Model::setConfirmPurge);
    add(Confirmation::purgeAll, F::confirmPurgeAll, &Model::confirmPurgeAll, &Model::setConfirmPurgeAll);
    add(Confirmation::disable, F::confirmDisable, &Model::confirmDisable, &Model::setConfirmDisable);
    add(Confirmation::quit, F::confirmQuit, &Model::confirmQuit, &Model::setConfirmQuit);
    add(Confirmation::removeDupFolder, F::confirmRemoveDupFolder, &Model::confirmRemoveDupFolder,
        &Model::setConfirmRemoveDupFolder);
}

// Follows its flag just as the dialogs above do, but as an object of its own with a single dialog,
// outside the Confirmation kinds.
SystemConfirmation::SystemConfirmation(Model& model, QWidget* window)
    : QObject(window),
      m_dialog(new FlagDialog(
          model, Model::Field::confirmSystem, [](const Model& m) { return m.confirmSystem(); },
          [](Model& m, bool value) { m.setConfirmSystem(value); }, systemConfirmationBuilder(), window)) {}

} // namespace velmora
