// SystemConfirmationDialog.h: the question asked before every privileged action.
//
// systemConfirmationText() words the pending action as one title, one
// confirming button and one message; with no action pending all three are
// empty. makeSystemConfirmation() builds the dialog the window shows while
// the model's confirmSystem flag is up: the confirming button (destructive)
// runs Model::runSystemAction() with the action the dialog presents and
// closes at once; "Zrušit" only closes, leaving the action stored.
#pragma once

#include "Model/SystemAction.h"

#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace velmora {

class Model;

struct SystemConfirmationText {
    QString title;
    QString button;
    QString message;
};

[[nodiscard]] SystemConfirmationText systemConfirmationText(const std::optional<SystemAction>& action);
[[nodiscard]] QDialog* makeSystemConfirmation(Model& model, QWidget* parent);

} // namespace velmora
