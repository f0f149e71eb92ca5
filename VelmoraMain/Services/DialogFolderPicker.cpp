#include "Services/DialogFolderPicker.h"

#include "Controls/DateText.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QPointer>
#include <QTreeView>

namespace velmora {
namespace {

// Qt's own icons, with the one type name its translation leaves in English.
class CzechFolderTypes final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QCoreApplication::translate("FolderPicker", "Složka") : QFileIconProvider::type(info);
    }
};

// Qt's file model writes the modification dates in the system's locale,
// which is the portable C locale where the user chose none; they are
// written in the app's own here, as every other date of the app.
constexpr int kModifiedColumn = 3;

class AppDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == kModifiedColumn && role == Qt::DisplayRole)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return dateTimeText(files->lastModified(mapToSource(index)));
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QCoro::Task<std::vector<std::string>> DialogFolderPicker::pickFolders(QWidget* parent, QString message,
                                                                      std::string startFolder) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, message, QString::fromStdString(startFolder));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    // The dialog does not own its provider; this one lives as long as the app.
    static CzechFolderTypes folderTypes;
    dialog->setIconProvider(&folderTypes);
    dialog->setProxyModel(new AppDates(dialog));
    dialog->setLabelText(QFileDialog::Accept, QCoreApplication::translate("FolderPicker", "Vybrat"));
    // The dialog picks one folder unless its views allow a wider selection.
    for (auto* view : dialog->findChildren<QListView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (auto* view : dialog->findChildren<QTreeView*>()) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Qt sizes the column for its own shorter dates; ours carry the whole year.
        view->header()->setSectionResizeMode(kModifiedColumn, QHeaderView::ResizeToContents);
    }
    dialog->open();

    // The dialog is deleted only after the answer was read: a dialog deleted
    // on closing would take the awaited signal with it before it arrives.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::vector<std::string> folders;
    if (dialog && result == QDialog::Accepted)
        for (const QString& folder : dialog->selectedFiles()) folders.push_back(folder.toStdString());
    if (dialog) dialog->deleteLater();
    co_return folders;
}

} // namespace velmora
