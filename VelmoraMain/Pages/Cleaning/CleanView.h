// CleanView.h: the cleaning page, "Čištění".
//
// Starts the junk scan, lists the last scan's findings by category (largest
// category first) with a tick each, sums the ticked ones, and hands the
// selection to the cleanup road ("Odstranit vybrané…" → prepareClean → the
// plan dialog; the button reads "Připravuji…" beside a moving indicator
// until the plan is made, and the keys come back to it). Findings whose application runs cannot be ticked and say
// so in amber. Findings on a disk that keeps no mark of its entries are
// neither chosen with the rest nor counted, and one note names that disk.
// The last section is the Trash: the Mac's with its empty
// button (counting "Mažu trvale N z M" while it is emptied), the iCloud
// Drive's, which the app never touches. The page keeps
// no data and starts no scan by being opened; it redraws from the model,
// and its list is a view over the findings (FindingRows), laid out anew
// only when the findings change.
#pragma once

#include "Controls/KeptKeys.h"
#include "Controls/Page.h"
#include "Model/Model.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class BusyBar;
class FindingRowPainter;
class FindingRows;
class PrimaryButton;
class RowListView;
class SelectionSummary;

class CleanView : public Page {
    Q_OBJECT
public:
    explicit CleanView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] std::int64_t selectedBytes() const { return m_model.selectedFindings().bytes; }

    // The findings list: category headers, findings, the Trash (FindingRows).
    [[nodiscard]] RowListView* findingList() const { return m_list; }

private:
    void countSelectable();
    void refreshUnmarkedNote();
    void refresh();
    void refreshTrash();
    void placeTrash();
    void showMenu(const QPoint& at);
    QWidget* trashRows();

    Model& m_model;
    QPushButton* m_scan;
    BusyBar* m_progress;
    BusyBar* m_planning;  // moves while the chosen findings are planned
    SelectionSummary* m_summary;
    PrimaryButton* m_clean;
    QLabel* m_hint;
    QCheckBox* m_selectAll;
    QLabel* m_unmarked;
    QVBoxLayout* m_body = nullptr;
    FindingRows* m_rows;
    FindingRowPainter* m_painter = nullptr;
    RowListView* m_list;
    QWidget* m_listCard;
    QLabel* m_macTrash = nullptr;
    QLabel* m_macNote = nullptr;  // counts the entries deleted while the Trash is emptied
    QLabel* m_macBytes = nullptr;
    QLabel* m_cloudTrash = nullptr;
    QPushButton* m_emptyTrash = nullptr;
    QWidget* m_trash;
    // What "Označit vše" compares with, counted when the findings or the
    // running applications change, so that a click costs no walk of the list:
    // the findings it ticks, and those it leaves out (blocked or unmarked).
    std::int64_t m_selectable = 0;
    std::vector<std::string> m_blocked;
    KeptKeys m_keys;
};

} // namespace velmora
