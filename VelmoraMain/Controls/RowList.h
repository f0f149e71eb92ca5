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
#pragma once

#include <QListView>
#include <QRect>
#include <QString>

class QEvent;
class QPainter;

namespace velmora {

class Card;

class RowListView : public QListView {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);

    // Empty space after the last row, scrolled with the rows (none by default).
    void setBottomMargin(int pixels);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    // Rows are measured again when the width changes, not the height.
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    int m_bottomMargin = 0;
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
