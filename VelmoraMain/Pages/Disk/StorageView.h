// StorageView.h: the storage page.
//
// Explores the last storage scan: a folder list beside the ring chart,
// moving down into folders and back up, and a tab of the largest files (at
// most 300); both lists are StorageRows shown with painted rows.
// Every row can reveal its item, a folder row can be opened, and an item
// the path guard allows can be asked to go to the Trash (the model's plan
// road); a refused one shows a lock with the reason. It owns no data but
// the chosen tab and writes only Model::storagePath.
#pragma once

#include "Scanners/StorageMap.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace velmora {

class Card;
class ElidedLabel;
class Model;
class RowListView;
class StorageRows;
class Sunburst;

class StorageView : public QWidget {
    Q_OBJECT
public:
    explicit StorageView(Model& model, QWidget* parent = nullptr);

    // What the folder list and the chart show: the scan roots the scan
    // walked at the top level (in root order, with their totals), else the
    // shown folder's entries.
    [[nodiscard]] const std::vector<StorageItem>& currentItems() const;
    // One level up: from a scan root to the top level, else to the parent folder.
    void goUp();

    [[nodiscard]] Sunburst& chart() const { return *m_chart; }

private:
    void refresh();
    // The location row and the chart for the folder shown.
    void showFolder();

    Model& m_model;
    StorageRows* m_rows;
    QAbstractButton* m_scan;
    QProgressBar* m_spinner;
    QAbstractButton* m_cancel;
    QLabel* m_free;
    QLabel* m_caption;
    QTabBar* m_tabs;
    QStackedWidget* m_views;
    QAbstractButton* m_back;
    ElidedLabel* m_location;
    RowListView* m_folderList;
    Sunburst* m_chart;
    QVBoxLayout* m_body;
    QLabel* m_intro;
};

QWidget* makeStorageView(Model& model, QWidget* parent);

} // namespace velmora
