// The painted-row list: rows are measured again when the list's width
// changes (and only then), and a change of how rows look, over a range of
// rows, repaints the rows on screen without measuring them. By keyboard the
// current row moves over the enabled rows, shows a mark, and Space, Tab and
// Enter reach its box and buttons as clicks the row painter answers.
#include "Controls/RowList.h"
#include "Theme/Theme.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Rows as tall as 40,000 pixels over the list's width: a narrower list has taller rows.
class WidthRows : public QStyledItemDelegate {
public:
    // Counts the size requests; mutable because sizeHint() is const.
    mutable int measured = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        ++measured;
        // The width comes from the viewport, not from the option, so the height follows the list
        // as it is now: 400 pixels give rows 100 high, 200 give 200. The lower bound of 1 keeps
        // the division below from dividing by zero.
        const int width = std::max(1, static_cast<const QAbstractItemView*>(option.widget)->viewport()->width());
        return {width, 40'000 / width};
    }
};

// An item view paints its rows on its viewport, so this is meant to watch the viewport, not the
// list itself.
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

// The rows and the painter are declared before the list, so they outlive it; the view owns neither
// of them.
class RowList : public ::testing::Test {
protected:
    static constexpr int kRows = 300;
    QStringListModel m_rows{QStringList(kRows, QStringLiteral("řádek"))};
    WidthRows m_painter;
    RowListView m_list;

    RowList() {
        // The delegate is in place before the rows and the first showing, so the rows are laid out
        // with its heights.
        m_list.setItemDelegate(&m_painter);
        m_list.setModel(&m_rows);
        m_list.resize(400, 300);
        m_list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    int rowHeight() {
        // Pending resizes and layouts are carried out first; without this the height read could be
        // the one from before the change.
        QApplication::processEvents();
        return m_list.visualRect(m_rows.index(1)).height();
    }
};

TEST_F(RowList, RowsFollowTheWidthAndKeepTheirHeightsForANewHeight) {
    const int wide = rowHeight();
    m_list.resize(200, 300);
    EXPECT_GT(rowHeight(), wide) << "a narrower list measured its rows again";
    const int narrow = rowHeight();
    // The counter is reset only after rowHeight() has let the new width settle, so it counts the
    // change of height alone.
    m_painter.measured = 0;
    m_list.resize(200, 150);
    EXPECT_EQ(rowHeight(), narrow);
    // Painting asks for sizes too, so the count need not be zero. The limit of 30 lies well above
    // the few rows on screen and far below the 300 of a full measuring.
    EXPECT_LT(m_painter.measured, kRows / 10) << "a new height alone measures only the rows painted";
}

TEST_F(RowList, ALookChangeOverManyRowsRepaintsWithoutMeasuring) {
    // Clears the paints still waiting from the first showing, so the ones counted below come from
    // the signal.
    QApplication::processEvents();
    ViewportPaints paints(*m_list.viewport());
    m_painter.measured = 0;
    // The signal is sent by hand, with no data changed. It covers all 300 rows but names only the
    // check state, a role that changes the look and not the size.
    emit m_rows.dataChanged(m_rows.index(0), m_rows.index(kRows - 1), {Qt::CheckStateRole});
    QApplication::processEvents();
    EXPECT_GT(paints.paints, 0) << "the rows on screen show their new look";
    EXPECT_LT(m_painter.measured, kRows / 10) << "only the rows painted are measured";
}

// Rows 40 pixels high with a box on the left and two buttons on the right;
// each click the painter answers is written down as "row part".
class ClickRows : public RowPainter {
public:
    QStringList clicks;

    static QRect boxOf(const QRect& row) { return {row.left() + 8, row.top() + 12, 16, 16}; }
    // Counted from the right edge in steps of 45 for buttons 40 wide, which leaves a gap of 5
    // between them.
    static QRect buttonOf(const QRect& row, int which) { return {row.right() - 90 + which * 45, row.top() + 8, 40, 24}; }

    // Keeps what the base class gives, such as the frame, and adds the box and the buttons. They
    // come from the same helpers as the targets in editorEvent(), so a click made for a key lands
    // where a mouse click would.
    RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        RowKeys keys = RowPainter::keys(option, index);
        keys.box = boxOf(option.rect);
        keys.buttons = {buttonOf(option.rect, 0), buttonOf(option.rect, 1)};
        return keys;
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 40};
    }
    // Draws nothing, so the green that greenOf() finds comes from the list's own mark and not from
    // a row.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const std::pair<QRect, const char*> parts[] = {
            {boxOf(option.rect), "box"}, {buttonOf(option.rect, 0), "first"}, {buttonOf(option.rect, 1), "second"}};
        for (const auto& [target, name] : parts) {
            bool swallowed = false;
            // Two answers are used: the result says that a click on this part is complete, and
            // swallowed that the event belongs to the part even if it is not. The second ends the
            // search, so no later part sees the event.
            if (isClick(event, target, &swallowed))
                clicks << QStringLiteral("%1 %2").arg(index.row()).arg(QLatin1String(name));
            if (swallowed) return true;
        }
        return false;
    }
};

// A list of ten rows, rows 0, 5 and 9 disabled as headers are, between two line edits.
class RowListKeys : public ::testing::Test {
protected:
    // The window owns the list and both edits. Being declared first it is destroyed last, after
    // the rows and the painter; the destructor depends on this order.
    QWidget m_window;
    QLineEdit* m_before = new QLineEdit(&m_window);
    RowListView* m_list = new RowListView(&m_window);
    QLineEdit* m_after = new QLineEdit(&m_window);
    QStandardItemModel m_rows;
    ClickRows m_painter;

    RowListKeys() {
        for (int row = 0; row < 10; ++row) {
            auto* item = new QStandardItem(QString::number(row));
            // The disabled rows stand at the start, in the middle and at the end, so the keys meet
            // one at both edges and one on the way.
            item->setFlags(row == 0 || row == 5 || row == 9 ? Qt::NoItemFlags : Qt::ItemIsEnabled);
            m_rows.appendRow(item);
        }
        auto* column = new QVBoxLayout(&m_window);
        column->addWidget(m_before);
        column->addWidget(m_list);
        column->addWidget(m_after);
        m_list->setItemDelegate(&m_painter);
        m_list->setModel(&m_rows);
        m_window.resize(400, 300);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
        // The tests start on the edit before the list, so their first Tab enters the list.
        m_before->setFocus(Qt::OtherFocusReason);
    }
    // The painter is destroyed before the window and its list, so it is taken off the list while
    // both still exist.
    ~RowListKeys() override { m_list->setItemDelegate(nullptr); }

    int current() const { return m_list->currentIndex().row(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The key goes to whatever holds the focus at that moment, as from a real keyboard, so the
        // same call works inside the list and after leaving it.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // How far the middle of a rectangle's left edge, as the viewport shows
    // it, leans to the accent's green.
    int greenOf(const QRect& rect) {
        const QColor shown = m_list->viewport()->grab().toImage().pixelColor(rect.left(), rect.center().y());
        // Greys, white and black give 0 and only a green cast gives more: (40, 200, 90) gives 200
        // - 90 = 110.
        return shown.green() - std::max(shown.red(), shown.blue());
    }
};

TEST_F(RowListKeys, TheArrowsMoveTheCurrentRowOverEnabledRowsOnly) {
    press(Qt::Key_Tab);
    ASSERT_TRUE(m_list->hasFocus());
    EXPECT_EQ(current(), 1) << "the first enabled row takes the focus";
    // Each step starts from the row the one before it reached, so their order is part of the test.
    const struct {
        Qt::Key key;
        int row;
        const char* rule;
    } steps[] = {{Qt::Key_Up, 1, "nothing enabled above"},     {Qt::Key_Down, 2, "a step down"},
                 {Qt::Key_Down, 3, "another step"},            {Qt::Key_Down, 4, "up to the header"},
                 {Qt::Key_Down, 6, "over the header"},         {Qt::Key_Up, 4, "back over the header"},
                 {Qt::Key_End, 8, "End stops before the last header"}, {Qt::Key_Home, 1, "Home skips the first header"}};
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(current(), step.row) << step.rule;
    }
}

TEST_F(RowListKeys, SpaceTabAndEnterClickTheCurrentRowsBoxAndButtons) {
    // Tab enters on row 1 and Down moves to row 2, hence the "2" in each click below.
    press(Qt::Key_Tab);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    EXPECT_EQ(m_painter.clicks, QStringList{"2 box"}) << "Space switches the current row's box";
    press(Qt::Key_Tab);
    EXPECT_TRUE(m_list->hasFocus()) << "Tab stays in the row while it has buttons";
    EXPECT_EQ(m_list->focusedButton(), 0);
    // Return presses button 0, Right moves to button 1 and Space presses that; the second Right
    // has nowhere to go.
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    press(Qt::Key_Right);
    EXPECT_EQ(m_list->focusedButton(), 1) << "Right stops at the last button";
    // Two steps back: from button 1 to button 0, then to -1, which stands for the row itself.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(m_list->focusedButton(), -1) << "Left goes back to the row";
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_painter.clicks, (QStringList{"2 box", "2 first", "2 second"})) << "Enter on the row presses nothing";
    // Tab goes to the first button of row 2 and Down to row 3; the button's place is not carried
    // over.
    press(Qt::Key_Tab);
    press(Qt::Key_Down);
    EXPECT_EQ(m_list->focusedButton(), -1) << "a new current row starts on the row";
    // On row 3 the three Tabs go to the first button, the second button and out of the list.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_TRUE(m_after->hasFocus()) << "Tab past the last button leaves the list";
    // Going back does not retrace the buttons: one Backtab lands on the row and the next leaves
    // the list.
    press(Qt::Key_Backtab);
    EXPECT_TRUE(m_list->hasFocus());
    EXPECT_EQ(m_list->focusedButton(), -1) << "coming back lands on the row";
    press(Qt::Key_Backtab);
    EXPECT_TRUE(m_before->hasFocus());
}

TEST_F(RowListKeys, TheMarkShowsWhereTheKeysAct) {
    press(Qt::Key_Tab);
    const QModelIndex row = m_list->currentIndex();
    // Taken once and used to the end: the current row and the layout stay the same, so the
    // rectangles keep their place in each later picture.
    const RowKeys keys = m_list->keysOf(row);
    const int marked = greenOf(keys.frame);
    EXPECT_GT(marked, 60) << "the row's frame in the accent colour";

    press(Qt::Key_Tab);
    ASSERT_EQ(keys.buttons.size(), 2);
    // Grown by 2 pixels on each side, so the pixel sampled at the left edge lies outside the
    // button, where its ring runs.
    EXPECT_GT(greenOf(keys.buttons[0].adjusted(-2, -2, 2, 2)), 60) << "the focused button's ring";
    EXPECT_LT(greenOf(keys.frame), marked) << "the row's frame is fainter while a button holds the keys";
    // With a button focused, the frame stays between the two limits: fainter than when the row
    // itself is marked, yet above the 20 that counts as no mark below.
    EXPECT_GT(greenOf(keys.frame), 20);

    // From the first button, one Tab goes to the second and the next leaves the list, so the frame
    // must go out completely.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_TRUE(m_after->hasFocus());
    EXPECT_LT(greenOf(keys.frame), 20) << "no mark without the focus";
}

} // namespace
} // namespace velmora
