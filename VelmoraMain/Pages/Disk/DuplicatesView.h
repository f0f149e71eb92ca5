// DuplicatesView.h: the duplicates page.
//
// Folder choice, the smallest size, the search with its progress and
// cancel, and the groups of identical files (the first 500), where the
// user switches on the copies that go to the Trash. It owns no data: it
// redraws from the model, rebuilds its group list only when the report
// changes, and leaves every rule to the model's duplicate operations, so a
// row's switch is enabled exactly when Model::mayToggleDuplicate() allows it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace velmora {

class Card;
class Model;
class SelectionSummary;

class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesView(Model& model, QWidget* parent = nullptr);

    // The size the selection would free.
    [[nodiscard]] std::int64_t selectedBytes() const;

private:
    struct Switch {
        QCheckBox* box;
        std::size_t group;
        std::string path;
    };

    void refresh();
    void refreshFolders();
    void rebuildGroups();
    void refreshSwitches();
    [[nodiscard]] QWidget* fileRow(std::size_t group, const std::string& path, std::int64_t modified,
                                   QWidget* parent);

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
    Card* m_list;
    QVBoxLayout* m_groups;
    QLabel* m_noGroups;
    QLabel* m_readOnly;
    std::vector<Switch> m_switches;
};

QWidget* makeDuplicatesView(Model& model, QWidget* parent);

} // namespace velmora
