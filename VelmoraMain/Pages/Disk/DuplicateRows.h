// DuplicateRows.h: the duplicates page's group list as a model and its row painter.
//
// DuplicateRows flattens the report's first 500 groups into rows: a header
// per group ("3× 734 MB · name"), a row per copy, and, past 500 groups, a
// last row saying how many there are. It reads the report, the selection
// and the guard from the Model whenever a row is asked for, so nothing is
// copied. The rows are laid out anew only when the report changes; a change
// of the selection, of `busy` or of the never-delete list repaints the rows
// on screen. Checking a row goes through Model::setDuplicateSelected(), so a
// change the rules refuse changes nothing. A copy whose file has another name
// says that its data stays under it, on its second line and as the tooltip
// of its switch, which it cannot turn on.
//
// DuplicateRowPainter paints a row as the page always showed it: the switch
// (or the lock of a copy the guard refuses), the name over its folder and
// date, the reveal button; it answers clicks on the switch and the button
// and gives each part its own tooltip.
#pragma once

#include <QAbstractListModel>
#include "Controls/RowList.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

class Model;

class DuplicateRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { header, file, more };
    enum Role {
        kindRole = Qt::UserRole + 1,  // Kind as int
        detailRole,                   // a copy's folder and date
        lockedRole,                   // a copy the guard refuses: the lock's tooltip; absent otherwise
        enabledRole,                  // whether a copy's switch may change now
        switchTipRole,                // a copy's switch tooltip
        firstRole,                    // a header of the first group
    };

    explicit DuplicateRows(Model& model, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // Qt::CheckStateRole on a copy's row selects or unselects it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows the copy of `row` in the file manager.
    void reveal(int row) const;

private:
    struct Row {
        Kind kind;
        std::size_t group;
        std::size_t file;
    };
    void rebuild();
    void repaintAll();
    [[nodiscard]] const std::string* pathAt(const Row& row) const;

    Model& m_model;
    std::vector<Row> m_rows;
};

class DuplicateRowPainter : public RowPainter {
    Q_OBJECT
public:
    using RowPainter::RowPainter;

    // Where the switch (or lock) and the reveal button of a copy's row sit.
    [[nodiscard]] static QRect switchRect(const QRect& row, const QWidget* widget);
    [[nodiscard]] static QRect revealRect(const QRect& row);

    // A copy's switch (none on a locked copy) and its reveal button.
    [[nodiscard]] RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace velmora
