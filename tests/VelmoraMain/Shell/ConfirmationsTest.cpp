// The confirmation hosts: a flag opens its dialog with open(), closing the
// dialog resets the flag, and a flag with no dialog yet is reset at once.
#include "Model/Model.h"
#include "Shell/Confirmations.h"
#include "Shell/FlagDialog.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Drives the flag-and-dialog hosts directly through the Model and reads the result straight after
// each call. A FlagDialog with a counting builder covers raising, closing and resetting one flag,
// then Confirmations and SystemConfirmation run on the same model and window. No event loop turns
// between the steps, so each expectation also requires the host to react inside the setter or the
// reject.
TEST(Confirmations, FlagsOpenTheirDialogAndClosingResetsThem) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    QWidget window;
    window.show();

    int built = 0;
    FlagDialog plan(
        model, Model::Field::confirmPlan, [](const Model& m) { return m.confirmPlan(); },
        [](Model& m, bool value) { m.setConfirmPlan(value); },
        [&built](Model&, QWidget* parent) {
            ++built;
            return new QDialog(parent);
        },
        &window);

    model.setConfirmPlan(true);
    // A QPointer turns null when its dialog is destroyed, so the later check can accept a dialog
    // that was either deleted or just hidden.
    QPointer<QDialog> dialog = plan.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "open() returns at once with the dialog shown";
    EXPECT_EQ(dialog->parentWidget(), &window);
    model.setConfirmPlan(true);
    EXPECT_EQ(built, 1) << "one dialog per raised flag";
    dialog->reject();
    EXPECT_FALSE(model.confirmPlan()) << "closing the dialog resets its flag";

    model.setConfirmPlan(true);
    dialog = plan.openDialog();
    ASSERT_NE(dialog, nullptr);
    model.setConfirmPlan(false);
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << "a reset flag closes its dialog";

    Confirmations confirmations(model, &window);
    SystemConfirmation system(model, &window);
    // No application was given to setQuitting, so this flag has nothing to ask about and must read
    // false as soon as the setter returns.
    model.setConfirmQuit(true);
    EXPECT_FALSE(model.confirmQuit()) << "with no dialog to show, the flag does not stay up";
    model.setConfirmSystem(true);
    ASSERT_NE(system.dialog().openDialog(), nullptr) << "the system dialog is built";
    system.dialog().openDialog()->reject();
    EXPECT_FALSE(model.confirmSystem());
}

} // namespace
} // namespace velmora
