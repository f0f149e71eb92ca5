#include "Controls/RowList.h"

#include "Controls/Card.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

QStyle* styleOf(const QWidget* widget) { return widget ? widget->style() : QApplication::style(); }

// The palette a widget check box or button in the row would have had: the
// window's, not the view's.
QPalette controlPalette(const QWidget* widget) {
    return widget && widget->window() ? widget->window()->palette() : QApplication::palette();
}

} // namespace

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
}

void RowListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Rows whose text wraps are measured again when the width changes. The
    // list's own Adjust mode would measure every row also when only the
    // height changes (a banner above came or went, a progress line showed):
    // with 50,000 rows, a pause on every such change.
    if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
}

void RowListView::setBottomMargin(int pixels) {
    m_bottomMargin = pixels;
    updateGeometries();
}

void RowListView::updateGeometries() {
    QListView::updateGeometries();
    // The list's own range ends at its last row.
    if (m_bottomMargin > 0 && model() && model()->rowCount(rootIndex()) > 0)
        verticalScrollBar()->setRange(0, std::max(0, contentsSize().height() + m_bottomMargin -
                                                         viewport()->height()));
}

void RowListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    const bool sizesStay =
        !roles.isEmpty() && !roles.contains(Qt::SizeHintRole) && !roles.contains(Qt::DisplayRole);
    // QListView lays out every row again on any change of data; a change of
    // what rows look like needs no new heights, and with 50,000 rows the
    // layout would cost more than the change.
    if (!sizesStay) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Over a range of rows the item view asks for each row's rectangle, and
    // a list whose rows have heights of their own measures the row for it:
    // only the rows on screen need painting again.
    if (topLeft == bottomRight)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        viewport()->update();
}

Card* rowListCard(QAbstractItemView* view, QWidget* parent) {
    auto* card = new Card(4, parent);
    card->body()->addWidget(view);
    return card;
}

QSize checkBoxSize(const QWidget* widget) {
    const QStyle* style = styleOf(widget);
    return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget)};
}

void paintCheckBox(QPainter* painter, const QRect& box, bool checked, bool enabled, const QWidget* widget) {
    QStyleOptionButton option;
    option.rect = box;
    option.palette = controlPalette(widget);
    option.state = (checked ? QStyle::State_On : QStyle::State_Off) |
                   (enabled ? QStyle::State_Enabled : QStyle::State_None);
    if (!enabled) option.palette.setCurrentColorGroup(QPalette::Disabled);
    styleOf(widget)->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
}

QSize pushButtonSize(const QString& text, const QWidget* widget) {
    QStyleOptionButton option;
    option.text = text;
    option.fontMetrics = widget ? widget->fontMetrics() : QFontMetrics(QApplication::font());
    const QSize content = option.fontMetrics.size(Qt::TextShowMnemonic, text);
    return styleOf(widget)->sizeFromContents(QStyle::CT_PushButton, &option, content, widget);
}

void paintPushButton(QPainter* painter, const QRect& box, const QString& text, bool enabled, const QWidget* widget) {
    QStyleOptionButton option;
    option.rect = box;
    option.text = text;
    option.palette = controlPalette(widget);
    option.fontMetrics = widget ? widget->fontMetrics() : QFontMetrics(QApplication::font());
    option.state = QStyle::State_Raised | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    if (!enabled) option.palette.setCurrentColorGroup(QPalette::Disabled);
    styleOf(widget)->drawControl(QStyle::CE_PushButton, &option, painter, widget);
}

void paintProgressBar(QPainter* painter, const QRect& box, int value, int maximum, const QWidget* widget) {
    QStyleOptionProgressBar option;
    option.rect = box;
    option.palette = controlPalette(widget);
    option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = maximum;
    option.progress = value;
    option.textVisible = false;
    // The style draws a line just outside the bar, which a widget clips away.
    painter->save();
    painter->setClipRect(box, Qt::IntersectClip);
    styleOf(widget)->drawControl(QStyle::CE_ProgressBar, &option, painter, widget);
    painter->restore();
}

bool isClick(const QEvent* event, const QRect& target, bool* swallowed) {
    *swallowed = false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !target.contains(mouse->position().toPoint())) return false;
    *swallowed = true;
    return type == QEvent::MouseButtonRelease;
}

} // namespace velmora
