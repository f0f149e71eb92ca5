// Qt's own dialogs speak Czech: the standard buttons and the labels of the
// file dialog come from Qt's catalogue, which the app loads at start (the
// test program loads it the same way).
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QString withoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

TEST(QtTranslations, StandardDialogsSpeakCzech) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(withoutMnemonic(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Zrušit"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Hledat v:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("Zrušit"));
}

} // namespace
} // namespace velmora
