// The painted-row list: rows are measured again when the list's width
// changes (and only then), and a change of how rows look, over a range of
// rows, repaints the rows on screen without measuring them.
#include "Controls/RowList.h"

#include <QPaintEvent>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Rows as tall as 40,000 pixels over the list's width: a narrower list has taller rows.
class WidthRows : public QStyledItemDelegate {
public:
    mutable int measured = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        ++measured;
        const int width = std::max(1, static_cast<const QAbstractItemView*>(option.widget)->viewport()->width());
        return {width, 40'000 / width};
    }
};

class ViewportPaints : public QObject {
public:
    explicit ViewportPaints(QWidget& watched) { watched.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class RowList : public ::testing::Test {
protected:
    static constexpr int kRows = 300;
    QStringListModel m_rows{QStringList(kRows, QStringLiteral("řádek"))};
    WidthRows m_painter;
    RowListView m_list;

    RowList() {
        m_list.setItemDelegate(&m_painter);
        m_list.setModel(&m_rows);
        m_list.resize(400, 300);
        m_list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    int rowHeight() {
        QApplication::processEvents();
        return m_list.visualRect(m_rows.index(1)).height();
    }
};

TEST_F(RowList, RowsFollowTheWidthAndKeepTheirHeightsForANewHeight) {
    const int wide = rowHeight();
    m_list.resize(200, 300);
    EXPECT_GT(rowHeight(), wide) << "a narrower list measured its rows again";
    const int narrow = rowHeight();
    m_painter.measured = 0;
    m_list.resize(200, 150);
    EXPECT_EQ(rowHeight(), narrow);
    EXPECT_LT(m_painter.measured, kRows / 10) << "a new height alone measures only the rows painted";
}

TEST_F(RowList, ALookChangeOverManyRowsRepaintsWithoutMeasuring) {
    QApplication::processEvents();
    ViewportPaints paints(*m_list.viewport());
    m_painter.measured = 0;
    emit m_rows.dataChanged(m_rows.index(0), m_rows.index(kRows - 1), {Qt::CheckStateRole});
    QApplication::processEvents();
    EXPECT_GT(paints.paints, 0) << "the rows on screen show their new look";
    EXPECT_LT(m_painter.measured, kRows / 10) << "only the rows painted are measured";
}

} // namespace
} // namespace velmora
