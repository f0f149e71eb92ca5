// HistoryView.h: the history page, "Historie".
//
// Lists the items the app has set aside in its quarantine or the Trash and
// that are still there (Model::storedRecords(), checked against the disk on
// every redraw), newest operation first, with a header counting them and
// their recorded size. Each row restores its item or asks for its permanent
// deletion, and a restore or deletion takes out just its row, so the list
// keeps its place; the header asks for the deletion of every row shown. The page
// only fills `purging` or `purgingAll` and raises the dialog's flag; the
// dialogs confirm. It starts nothing when shown and redraws when the
// history, `busy` or the banners change.
#pragma once

#include "Controls/Page.h"
#include "Safety/LogRecord.h"

#include <vector>

class QAbstractButton;
class QLabel;

namespace velmora {

class HistoryRows;
class Model;
class RowListView;

class HistoryView : public Page {
    Q_OBJECT
public:
    explicit HistoryView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] bool emptyTextShown() const;
    [[nodiscard]] bool headerShown() const;
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QAbstractButton* deleteAllButton() const { return m_deleteAll; }
    // The set-aside records, newest first (HistoryRows).
    [[nodiscard]] RowListView* list() const { return m_list; }

private:
    void refresh();

    Model& m_model;
    QLabel* m_empty;
    QWidget* m_header;
    QLabel* m_summary;
    QAbstractButton* m_deleteAll;
    HistoryRows* m_rows;
    RowListView* m_list;
};

} // namespace velmora
