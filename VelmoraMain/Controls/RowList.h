// RowList.h: long lists as a view over a model, each row painted by a delegate.
//
// A list that grows with the user's data (findings, applications, history
// records, duplicates) is a QAbstractListModel over the Model's vector shown
// in a RowListView, so a list of 50,000 rows costs what is on screen. The
// view is frameless and draws no ground of its own (the card shows through),
// scrolls by pixels and lets each row keep its own height. rowListCard()
// puts it 4 pixels inside the card look.
//
// A model tells the view what a change touches: dataChanged() naming its
// roles, none of them Qt::SizeHintRole or Qt::DisplayRole (a tick, an
// enabled state), only repaints the rows on screen; any other change lays
// every row out again, as QListView always does.
//
// The painting helpers draw the style's own check box, push button and
// progress bar, so a painted row looks like the widget row it replaces; a
// delegate hit-tests clicks with the same rectangles it paints with.
// isClick() answers whether an event is the release of a left click inside
// a rectangle; presses and double clicks there are swallowed so they do not
// also select the row.
//
// The keyboard: the list takes focus and, while it has it, draws a mark
// around the current row. It never holds the keys without a current row (a
// list laid out anew marks its first row), and the keyboard's focus brings
// that row into view. The arrows, Page Up/Down, Home and End move the
// current row over the rows whose flags say Qt::ItemIsEnabled (headers and
// notes leave it out). A RowPainter says where a row's check box and
// buttons are: Space switches the box, Tab and Right step to the row's
// buttons one by one (marked in turn), Shift+Tab and Left step back, and
// Space or Enter presses the marked button. Tab past the last button leaves
// the list. When the current row goes while the list holds the keys (its
// button restored or deleted the item), the row that takes its place, else
// the one before, becomes current with the same button marked. A key acts by handing the row painter the click a mouse would
// make on the box or button, so a key does exactly what a click does and
// every rule behind the click applies.
#pragma once

#include <QList>
#include <QListView>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class QEvent;
class QPainter;

namespace velmora {

class Card;

// Where a painted row's keyboard targets sit, in the row's rectangle.
struct RowKeys {
    QRect frame;           // what the focus mark surrounds
    QRect box;             // the check box Space switches; empty where the row has none
    QList<QRect> buttons;  // the buttons Tab reaches, in order
};

// A row painter that tells the list where its row's box and buttons are.
class RowPainter : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row's targets; by default the whole row framed, with no box and no buttons.
    [[nodiscard]] virtual RowKeys keys(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

class RowListView : public QListView {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);

    // Empty space after the last row, scrolled with the rows (none by default).
    void setBottomMargin(int pixels);

    // The current row's button the keyboard marks, -1 for the row itself.
    [[nodiscard]] int focusedButton() const { return m_button; }
    // The targets of the row at `index` as the list paints it now.
    [[nodiscard]] RowKeys keysOf(const QModelIndex& index) const;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    // Rows are measured again when the width changes, not the height.
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    [[nodiscard]] QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    [[nodiscard]] bool isEnabledRow(int row) const;
    void stepButton(int step);
    void click(const QModelIndex& index, const QRect& target);

    int m_bottomMargin = 0;
    int m_button = -1;
};

// The card (padding 4) holding `view`.
[[nodiscard]] Card* rowListCard(QAbstractItemView* view, QWidget* parent);

// The style's check box indicator, its size, and the box drawn in `box`.
[[nodiscard]] QSize checkBoxSize(const QWidget* widget);
void paintCheckBox(QPainter* painter, const QRect& box, bool checked, bool enabled, const QWidget* widget);

// The style's push button with `text`, its size, and the button drawn in `box`.
[[nodiscard]] QSize pushButtonSize(const QString& text, const QWidget* widget);
void paintPushButton(QPainter* painter, const QRect& box, const QString& text, bool enabled, const QWidget* widget);

// The style's horizontal progress bar without text, filled `value` of `maximum`, drawn in `box`.
void paintProgressBar(QPainter* painter, const QRect& box, int value, int maximum, const QWidget* widget);

// Whether `event` ends a left click inside `target`: true for the release;
// a press or double click inside `target` is reported through `swallowed`.
[[nodiscard]] bool isClick(const QEvent* event, const QRect& target, bool* swallowed);

} // namespace velmora
