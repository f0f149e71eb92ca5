// AppsView.h: the applications page, the uninstaller.
//
// A tool row (load, search by name, sort by size), the model's banners, and
// a split view: the installed applications on the left, the chosen one's
// details, uninstall area, system parts and related files on the right.
// The page owns only its search text and sort switch; everything else is
// read from the model. The keys stay on a control the model's work disables
// (KeptKeys.h); when the chosen application goes, with its pane, keys left
// on the pane go to the list, to choose the next one. The list is a view over the installed applications
// (AppRows), laid out anew only when the rows it shows change, so its
// scroll position survives. Choosing a row starts
// Model::pick(); the buttons start their operations and return at once.
#pragma once

#include "Apps/InstalledApp.h"
#include "Controls/KeptKeys.h"
#include "Model/Model.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class AppRows;
class PrimaryButton;
class RowListView;
class SymbolNote;

class AppsView : public QWidget {
    Q_OBJECT
public:
    explicit AppsView(Model& model, QWidget* parent = nullptr);

    // The applications list (AppRows: the search and the order applied).
    [[nodiscard]] RowListView* appList() const { return m_list; }

private:
    void onChanged(Model::Field field);
    void refilter();
    void selectPicked();
    void refreshTools();
    void refreshDetail();
    void refreshRelated();
    void refreshSelectAll();
    // What the detail pane says while no application is chosen.
    [[nodiscard]] QString emptyPaneText() const;
    [[nodiscard]] const InstalledApp* pickedApp() const;

    Model& m_model;
    QPushButton* m_reload;
    QProgressBar* m_spinner;
    QLineEdit* m_search;
    QCheckBox* m_bySize;
    AppRows* m_rows;
    RowListView* m_list;

    QLabel* m_empty;
    QWidget* m_detail;
    QVBoxLayout* m_detailColumn;
    QLabel* m_name;
    QLabel* m_facts;
    PrimaryButton* m_uninstall;
    QLabel* m_homebrew;
    PrimaryButton* m_systemUninstall;
    SymbolNote* m_lock;
    SymbolNote* m_systemParts;
    QCheckBox* m_selectAll;
    QLabel* m_noneFound;
    QWidget* m_relatedCard;
    RowListView* m_related;

    KeptKeys m_keys;
    // The keys were last on a control of the chosen application's pane.
    bool m_keysOnPane = false;
};

[[nodiscard]] QWidget* makeAppsView(Model& model, QWidget* parent);

} // namespace velmora
