// CleanView.h: the cleaning page, "Čištění".
//
// Starts the junk scan, lists the last scan's findings by category (largest
// category first) with a tick each, sums the ticked ones, and hands the
// selection to the cleanup road ("Odstranit vybrané…" → prepareClean → the
// plan dialog). Findings whose application runs cannot be ticked and say
// so in amber. The last section is the Trash: the Mac's with its empty
// button, the iCloud Drive's, which the app never touches. The page keeps
// no data and starts no scan by being opened; it redraws from the model.
#pragma once

#include "Controls/Page.h"
#include "Model/Model.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class PrimaryButton;
class SelectionSummary;

class CleanView : public Page {
    Q_OBJECT
public:
    explicit CleanView(Model& model, QWidget* parent = nullptr);

    // The category texts in the order the list shows them.
    [[nodiscard]] static std::vector<std::string> categories(const std::vector<Finding>& findings);
    [[nodiscard]] std::int64_t selectedBytes() const;

private:
    void refresh();
    void rebuildList();
    QWidget* findingRow(const Finding& finding, bool blocked);
    QWidget* trashRows();

    Model& m_model;
    QPushButton* m_scan;
    QProgressBar* m_progress;
    SelectionSummary* m_summary;
    PrimaryButton* m_clean;
    QLabel* m_hint;
    QCheckBox* m_selectAll;
    QWidget* m_listCard;
    QVBoxLayout* m_list;
};

} // namespace velmora
