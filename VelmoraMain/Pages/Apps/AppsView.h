// AppsView.h: the applications page, the uninstaller.
//
// A tool row (load, search by name, sort by size), the model's banners, and
// a split view: the installed applications on the left, the chosen one's
// details, uninstall area, system parts and related files on the right.
// The page owns only its search text and sort switch; everything else is
// read from the model, and the list is rebuilt only when the list it shows
// changes, so its scroll position survives. Choosing a row starts
// Model::pick(); the buttons start their operations and return at once.
#pragma once

#include "Apps/InstalledApp.h"
#include "Model/Model.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace velmora {

class PrimaryButton;
class SymbolNote;

class AppsView : public QWidget {
    Q_OBJECT
public:
    explicit AppsView(Model& model, QWidget* parent = nullptr);

    // `installed` filtered by a name containing `search` (case ignored), then,
    // with `bySize`, sorted largest first, equal sizes keeping their order.
    [[nodiscard]] static std::vector<InstalledApp> visibleApps(const std::vector<InstalledApp>& installed,
                                                               const QString& search, bool bySize);

private:
    void onChanged(Model::Field field);
    void rebuildList();
    void selectPicked();
    void refreshTools();
    void refreshDetail();
    void rebuildRelated();
    void refreshRelatedSwitches();
    [[nodiscard]] const InstalledApp* pickedApp() const;

    Model& m_model;
    QPushButton* m_reload;
    QProgressBar* m_spinner;
    QLineEdit* m_search;
    QCheckBox* m_bySize;
    QListWidget* m_list;
    std::vector<std::string> m_listed;  // the paths the list shows, in order

    QLabel* m_empty;
    QWidget* m_detail;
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
    QListWidget* m_related;
};

[[nodiscard]] QWidget* makeAppsView(Model& model, QWidget* parent);

} // namespace velmora
