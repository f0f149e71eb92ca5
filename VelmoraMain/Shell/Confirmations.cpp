#include "Shell/Confirmations.h"

#include "Pages/System/SystemConfirmationDialog.h"

namespace velmora {

DialogBuilder confirmationBuilder(Confirmation kind) {
    // One line per dialog, as each is built: `case Confirmation::plan: return makePlanDialog;`
    switch (kind) {
    default: return nullptr;
    }
}

DialogBuilder systemConfirmationBuilder() { return makeSystemConfirmation; }

Confirmations::Confirmations(Model& model, QWidget* window) : QObject(window) {
    using F = Model::Field;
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
}

SystemConfirmation::SystemConfirmation(Model& model, QWidget* window)
    : QObject(window),
      m_dialog(new FlagDialog(
          model, Model::Field::confirmSystem, [](const Model& m) { return m.confirmSystem(); },
          [](Model& m, bool value) { m.setConfirmSystem(value); }, systemConfirmationBuilder(), window)) {}

} // namespace velmora
