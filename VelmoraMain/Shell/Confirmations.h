// Confirmations.h: the app-wide confirmation dialogs, carried once by the
// window for every page.
//
// A page never opens a confirmation itself: it stores the value to confirm
// in the model and sets the matching flag. Confirmations opens the dialog of
// each flag (plan, empty Trash, purge one, purge all, disable a login item,
// quit an application, drop a duplicate search's folder and with it the
// report) and resets the flag when the dialog closes.
// SystemConfirmation does the same for the privileged system actions.
// The dialogs themselves come from confirmationBuilder() and
// systemConfirmationBuilder(). A dialog shows the value it confirms as the
// model holds it while it is open (its texts follow every change), hands
// that value to its operation, and opens only while the value is present;
// "Zrušit" only closes it.
#pragma once

#include "Shell/FlagDialog.h"

#include <QObject>

#include <array>

namespace velmora {

enum class Confirmation { plan, trash, purge, purgeAll, disable, quit, removeDupFolder };

[[nodiscard]] DialogBuilder confirmationBuilder(Confirmation kind);
[[nodiscard]] DialogBuilder systemConfirmationBuilder();

class Confirmations : public QObject {
    Q_OBJECT
public:
    Confirmations(Model& model, QWidget* window);

    [[nodiscard]] FlagDialog& dialog(Confirmation kind) const { return *m_dialogs[static_cast<std::size_t>(kind)]; }

    // The plan dialog's message: where the items go, the warnings, what was
    // left out and what the guard refused, read from the model as it is now.
    [[nodiscard]] static QString planMessage(const Model& model, const CleanupPlan& plan);

private:
    std::array<FlagDialog*, 7> m_dialogs{};
};

class SystemConfirmation : public QObject {
    Q_OBJECT
public:
    SystemConfirmation(Model& model, QWidget* window);

    [[nodiscard]] FlagDialog& dialog() const { return *m_dialog; }

private:
    FlagDialog* m_dialog;
};

} // namespace velmora
