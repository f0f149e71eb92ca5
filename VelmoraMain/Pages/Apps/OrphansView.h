// OrphansView.h: the leftovers page.
//
// Files in the user's Library that belong to applications no longer
// installed, one section per identifier group, largest group first. Nothing
// is ticked in advance; "Odstranit vybrané…" plans the ticked files for the
// quarantine through Model::removeOrphans(). While an application bundle
// names no identifier the search offers nothing, and a note in the warning
// colour says so and names each such application with its place. The page
// keeps no state: the groups and the ticks live in the model, shown by a
// FileRows list.
#pragma once

#include "Controls/KeptKeys.h"
#include "Model/Model.h"

#include <QWidget>

class QCheckBox;
class QProgressBar;
class QPushButton;

namespace velmora {

class PrimaryButton;
class RowListView;
class SymbolNote;

class OrphansView : public QWidget {
    Q_OBJECT
public:
    explicit OrphansView(Model& model, QWidget* parent = nullptr);

    // Every file path of every group.
    [[nodiscard]] Model::Paths allFilePaths() const;

private:
    void refreshTools();
    void refreshHeldBack();

    Model& m_model;
    QPushButton* m_find;
    QProgressBar* m_spinner;
    QCheckBox* m_all;
    PrimaryButton* m_remove;
    SymbolNote* m_heldBack;
    RowListView* m_list;
    // The buttons are disabled while the Model works; the keys stay on the page.
    KeptKeys m_keys;
};

[[nodiscard]] QWidget* makeOrphansView(Model& model, QWidget* parent);

} // namespace velmora
