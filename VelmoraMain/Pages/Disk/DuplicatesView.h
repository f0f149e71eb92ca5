// DuplicatesView.h: the duplicates page.
//
// Folder choice, the smallest size, the search with its progress and
// cancel, and the groups of identical files (the first 500), where the
// user switches on the copies that go to the Trash. It owns no data: it
// redraws from the model, its group list is a view over the report
// (DuplicateRows) laid out anew only when the report changes, and it leaves
// every rule to the model's duplicate operations, so a row's switch is
// enabled exactly when Model::mayToggleDuplicate() allows it. A folder
// chip's remove, one Tab from "Do koše…", asks before it throws a report
// away (Model::askRemoveDupFolder()).
#pragma once

#include "Controls/KeptKeys.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace velmora {

class Card;
class DuplicateRows;
class Model;
class RowListView;
class SelectionSummary;

class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesView(Model& model, QWidget* parent = nullptr);

    // The size the selection would free.
    [[nodiscard]] std::int64_t selectedBytes() const;
    // The group list: a header per group, a row per copy (DuplicateRows).
    [[nodiscard]] RowListView* groupList() const { return m_view; }

private:
    void refresh();
    void refreshFolders();

    Model& m_model;
    QAbstractButton* m_choose;
    QAbstractButton* m_search;
    QComboBox* m_minSize;
    QProgressBar* m_spinner;
    QLabel* m_progress;
    QAbstractButton* m_cancel;
    SelectionSummary* m_summary;
    QAbstractButton* m_trash;
    QWidget* m_chips;
    QHBoxLayout* m_chipRow;
    QLabel* m_counters;
    QVBoxLayout* m_results;
    DuplicateRows* m_rows;
    RowListView* m_view;
    Card* m_list;
    QLabel* m_noGroups;
    QLabel* m_readOnly;
    KeptKeys m_keys;
};

QWidget* makeDuplicatesView(Model& model, QWidget* parent);

} // namespace velmora
