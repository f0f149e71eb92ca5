// HistoryRows.h: the history page's list as a model and its row painter.
//
// HistoryRows shows the set-aside records as the page last drew them,
// sharing the Model's list rather than copying it. A new set of records that
// only lacks some of them (a restore, a deletion) removes just those rows,
// and one that only adds some inserts just those, a stretch of neighbouring
// rows at a time, so the list keeps its place and the rows around stay put;
// any other change, or one scattered over more than a few dozen stretches,
// lays the rows out anew.
//
// While a deletion of everything runs, the rows it takes read "maže se
// trvale" and their buttons are greyed and answer nothing, neither click nor
// key; the others stay as they were.
//
// HistoryRowPainter paints a row as the page always showed it: the item's
// name over its date, status and size, and the buttons "Obnovit" and
// "Smazat trvale…" on the right, which it answers; the row's tooltip is the
// item's original path.
#pragma once

#include "Controls/RowList.h"
#include "Model/RecordList.h"
#include "Safety/LogRecord.h"

#include <QAbstractListModel>

#include <unordered_set>
#include <vector>

namespace velmora {

class Model;

class HistoryRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        detailRole = Qt::UserRole + 1,  // date · status · size
        purgingRole,                    // the deletion of everything under way takes it
    };

    explicit HistoryRows(Model& model, QObject* parent = nullptr);

    // Shows `records` (never null), moving as few rows as the change allows.
    void setRecords(RecordList records);
    // What the rows show, in their order.
    [[nodiscard]] const RecordList& records() const { return m_shown; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // "Obnovit": puts the row's item back. "Smazat trvale…": asks the dialog.
    void restore(int row) const;
    void askPurge(int row) const;

private:
    // Brings `m_rows` to `m_shown`, telling the view.
    void moveRows();
    // Marks the rows a deletion of everything takes as it begins, and lets them go as it ends.
    void followPurge();
    [[nodiscard]] bool isPurging(const LogRecord& record) const;

    Model& m_model;
    RecordList m_shown = shareRecords({});
    // Row by row into `m_shown`; while rows come and go, the rows not yet
    // changed still point into the list shown before.
    std::vector<const LogRecord*> m_rows;
    // The records the deletion under way takes, the very list the page
    // handed it (a row pointing into it is one of them); null when none runs.
    RecordList m_purging;
    // Their operations, looked up only for rows of another list (a check
    // answered between the press and the confirmation); made when first needed.
    mutable std::unordered_set<Uuid> m_purgingIds;
};

class HistoryRowPainter : public RowPainter {
    Q_OBJECT
public:
    using RowPainter::RowPainter;

    // Where a row's two buttons sit.
    [[nodiscard]] static QRect restoreRect(const QRect& row, const QWidget* widget);
    [[nodiscard]] static QRect purgeRect(const QRect& row, const QWidget* widget);

    // "Obnovit", then "Smazat trvale…".
    [[nodiscard]] RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace velmora
