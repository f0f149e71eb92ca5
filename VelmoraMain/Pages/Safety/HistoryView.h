// HistoryView.h: the history page, "Historie".
//
// Lists the items the app has set aside in its quarantine or the Trash and
// that are still there (Model::stored()), newest operation first, with a
// header counting them and their recorded size. While the history is being
// read and checked it says it is loading it, never that nothing is set
// aside; when no read is under way and none has told (the launch stopped
// before it), it says neither, and the banner says why. Each row
// restores its item or asks for its permanent deletion, and a restore or
// deletion takes out just its row, so the list keeps its place; the header
// asks for the deletion of every row shown and, while that runs, counts the
// items done. The page only fills `purging` or `purgingAll` and raises the
// dialog's flag; the dialogs confirm. It redraws when `stored` or `busy`
// change; when shown, and when `busy` or the banners change while no
// operation runs, it has the items checked against the disk again, on a
// worker thread.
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

    [[nodiscard]] bool loadingTextShown() const;
    [[nodiscard]] bool emptyTextShown() const;
    [[nodiscard]] bool headerShown() const;
    [[nodiscard]] QString headerText() const;
    // "Mažu trvale N z M" while a deletion of all runs; empty otherwise.
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QAbstractButton* deleteAllButton() const { return m_deleteAll; }
    // The set-aside records, newest first (HistoryRows).
    [[nodiscard]] RowListView* list() const { return m_list; }

private:
    void refresh();
    void showProgress();
    void recheck();

    Model& m_model;
    QLabel* m_loading;
    QLabel* m_empty;
    QWidget* m_header;
    QLabel* m_summary;
    QLabel* m_progress;
    QAbstractButton* m_deleteAll;
    HistoryRows* m_rows;
    RowListView* m_list;
};

} // namespace velmora
