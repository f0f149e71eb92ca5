/*
 * Words and builds the confirmation for the system action waiting in the model.
 * makeSystemConfirmation() copies that action, has systemConfirmationText() choose title, button
 * and message by its kind, and runs the same copy when the confirm button is clicked. The box is
 * returned unopened, so showing it is up to the caller.
 */
#include "Pages/System/SystemConfirmationDialog.h"

#include "Controls/PlainMessageBox.h"
#include "Model/Model.h"
#include "Pages/System/Labels.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velmora {
namespace {

constexpr std::size_t kListedNames = 8;

QString confirmationText(const char* text) { return QCoreApplication::translate("SystemConfirmation", text); }
// Lists at most eight names, then one line standing for the rest. With ten items, two of them
// owned, the message has eight names, the "more" line and a warning counting 2; with exactly eight
// items the "more" line is left out.
QString removeMessage(const std::vector<SystemItem>& items) {
    QString message = confirmationText("Přesunou se do systémové karantény, odkud je jde 30 dní obnovit:");
    QStringList names;
    for (std::size_t i = 0; i < std::min(items.size(), kListedNames); ++i) names << QString::fromStdString(items[i].name());
    message += QLatin1Char('\n') + names.join(QLatin1Char('\n'));
    if (items.size() > kListedNames) message += QLatin1Char('\n') + confirmationText("… a další");
    const auto owned = std::ranges::count_if(items, [](const SystemItem& item) { return item.kind == SystemItem::Kind::owned; });
    // The count is filled into the warning before it is joined on, so a "%1" inside an item's name
    // is left alone.
    if (owned > 0)
        message += QStringLiteral("\n\n") +
                   confirmationText("Pozor: %1 položek patří k nainstalovaným aplikacím, které bez nich nemusí fungovat.")
                       .arg(static_cast<qint64>(owned));
    return message;
}

} // namespace

// Without an action all the words come back empty.
SystemConfirmationText systemConfirmationText(const std::optional<SystemAction>& action) {
    if (!action) return {};
    if (const auto* remove = std::get_if<SystemAction::Remove>(&action->kind))
        return {confirmationText("Odložit %1 systémových položek?").arg(remove->items.size()), confirmationText("Odstranit"),
                removeMessage(remove->items)};
    if (const auto* toggle = std::get_if<SystemAction::Toggle>(&action->kind)) {
        const QString name = QString::fromStdString(toggle->item.name());
        // `enabled` is the state asked for, not the present one: true words the question as
        // switching the service on.
        if (toggle->enabled) return {confirmationText("Zapnout „%1“?").arg(name), confirmationText("Zapnout službu"), confirmationText("Služba se znovu spustí.")};
        return {confirmationText("Vypnout „%1“?").arg(name), confirmationText("Vypnout službu"),
                confirmationText("Služba se ukončí a nebude se spouštět, dokud ji znovu nezapneš. Soubor zůstane.")};
    }
    if (const auto* purge = std::get_if<SystemAction::Purge>(&action->kind))
        return {confirmationText("Trvale smazat %1 položek?").arg(purge->records.size()), confirmationText("Smazat trvale"),
                confirmationText("Tohle nejde vrátit zpět.")};
    // Uninstall is what remains after the three kinds above. std::get throws on any other kind, so
    // a new one needs its own branch before this line.
    const auto& uninstall = std::get<SystemAction::Uninstall>(action->kind);
    return {confirmationText("Odinstalovat %1?").arg(QString::fromStdString(uninstall.app.name)), confirmationText("Odstranit"),
            confirmationText("Aplikace se přesune do systémové karantény (30 dní jde obnovit v části Systém). Související soubory "
               "půjdou do koše: %1.")
                .arg(uninstall.plan.items.size())};
}

QDialog* makeSystemConfirmation(Model& model, QWidget* parent) {
    // A copy, not a reference: the click must run exactly what the words describe, even if the
    // model's action has changed or been cleared while the box was open.
    const std::optional<SystemAction> presented = model.systemAction();
    const SystemConfirmationText words = systemConfirmationText(presented);
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    // Item names come from the disk: never read them as markup.
    setPlainTexts(*box, words.title, words.message);
    fitMessageWidth(*box);
    QPushButton* confirm = box->addButton(words.button, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = box->addButton(confirmationText("Zrušit"), QMessageBox::RejectRole);
    // Enter and Escape both land on cancel, so the action takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The model is captured by reference and must outlive the box; with the box as context, the
    // connection ends when the box is destroyed.
    QObject::connect(confirm, &QAbstractButton::clicked, box, [&model, presented] {
        // The operation is detached because the click handler cannot wait for it, and it runs on
        // after the box has closed.
        if (presented) detach(model.runSystemAction(*presented));
    });
    return box;
}

} // namespace velmora
