// ListRows.h: reading and clicking the painted rows of a list view as a user would.
//
// values() reads one role of every row, in order. clickRow() lets the events
// already queued run, scrolls the item of the row into view wherever those
// events moved it, and clicks the point of it that `part` picks from the
// row's rectangle (a check box, a button), through the view's viewport, so
// the click takes the same road as a mouse: the view, the row painter, the
// model. It clicks nothing and says false when the item has gone meanwhile.
// The view must be shown for its rows to have rectangles.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QPersistentModelIndex>
#include <QTest>
#include <QVariant>

#include <functional>
#include <vector>

namespace velmora::test {

inline std::vector<QVariant> values(const QAbstractItemView& view, int role = Qt::DisplayRole) {
    std::vector<QVariant> result;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; model && row < model->rowCount(); ++row) result.push_back(model->index(row, 0).data(role));
    return result;
}

inline QStringList texts(const QAbstractItemView& view, int role = Qt::DisplayRole) {
    QStringList result;
    for (const QVariant& value : values(view, role)) result << value.toString();
    return result;
}

inline bool clickRow(QAbstractItemView& view, int row, const std::function<QRect(const QRect&)>& part) {
    // The events run first may add or take rows (a page's list following a
    // check on a worker thread): the click follows the item, not its number.
    const QPersistentModelIndex index(view.model()->index(row, 0));
    QApplication::processEvents();
    if (!index.isValid()) return false;
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, part(view.visualRect(index)).center());
    return true;
}

} // namespace velmora::test
