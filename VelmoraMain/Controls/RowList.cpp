#include "Controls/RowList.h"

#include "Controls/Card.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QKeyEvent>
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

// The first row shown that the keys can stop on (not a header) becomes the
// current one, if any: marking a row out of sight would scroll the list away
// from where the user left it.
void markFirstRow(QListView& view) {
    const QAbstractItemModel* rows = view.model();
    if (!rows || !view.selectionModel()) return;
    const QModelIndex shown = view.indexAt(QPoint(1, 1));
    for (int row = shown.isValid() ? shown.row() : 0; row < rows->rowCount(view.rootIndex()); ++row) {
        const QModelIndex index = rows->index(row, view.modelColumn(), view.rootIndex());
        if (!rows->flags(index).testFlag(Qt::ItemIsEnabled)) continue;
        view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        return;
    }
}

// A row's focus mark stays inside the row, clear of the card's edge.
QRect rowFrame(const QRect& row) { return row.adjusted(2, 1, -2, -1); }

} // namespace

RowKeys RowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {rowFrame(option.rect), {}, {}};
}

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setFocusPolicy(Qt::StrongFocus);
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
    // Laid out anew (a folder opened, a new report) while holding the keys,
    // the list marks its first row: the keys never sit in a list that shows
    // no trace of them.
    if (hasFocus() && !currentIndex().isValid()) markFirstRow(*this);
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

QStyleOptionViewItem RowListView::optionFor(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

RowKeys RowListView::keysOf(const QModelIndex& index) const {
    const QStyleOptionViewItem option = optionFor(index);
    if (const auto* painter = qobject_cast<const RowPainter*>(itemDelegateForIndex(index)))
        return painter->keys(option, index);
    return {rowFrame(option.rect), {}, {}};
}

bool RowListView::isEnabledRow(int row) const {
    return model()->flags(model()->index(row, modelColumn(), rootIndex())).testFlag(Qt::ItemIsEnabled);
}

void RowListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || !isEnabledRow(current.row())) return;
    const RowKeys keys = keysOf(current);
    const bool onButton = m_button >= 0 && m_button < keys.buttons.size();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The row stays marked, fainter, while one of its buttons holds the keys.
    painter.setPen(QPen(withAlpha(Theme::accent(), onButton ? 0.45 : 0.95), 1.5));
    painter.drawRoundedRect(QRectF(keys.frame).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    if (onButton) {
        painter.setPen(QPen(Theme::accent(), 2));
        painter.drawRoundedRect(QRectF(keys.buttons[m_button]).adjusted(-2, -2, 2, 2), 5, 5);
    }
}

void RowListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || !current.isValid() || !isEnabledRow(current.row())) {
        QListView::keyPressEvent(event);
        return;
    }
    const RowKeys keys = keysOf(current);
    const bool onButton = m_button >= 0 && m_button < keys.buttons.size();
    const int key = event->key();
    const bool space = key == Qt::Key_Space || key == Qt::Key_Select;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((space || enter) && (onButton || (space && !keys.box.isEmpty()))) {
        // A key acts on what the mark shows: the row is brought into view first.
        scrollTo(current);
        const RowKeys shown = keysOf(current);
        if (onButton && m_button < shown.buttons.size())
            click(current, shown.buttons[m_button]);
        else if (!onButton && !shown.box.isEmpty())
            click(current, shown.box);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Right && !keys.buttons.isEmpty()) || (key == Qt::Key_Left && m_button >= 0)) {
        stepButton(key == Qt::Key_Right ? 1 : -1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool RowListView::focusNextPrevChild(bool next) {
    // A widget on a row passes its Tab up through the list; only the list's
    // own Tab walks the current row's buttons.
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid() && isEnabledRow(current.row())) {
        const qsizetype buttons = keysOf(current).buttons.size();
        if (next ? m_button + 1 < buttons : m_button >= 0) {
            stepButton(next ? 1 : -1);
            return true;
        }
    }
    m_button = -1;
    return QListView::focusNextPrevChild(next);
}

void RowListView::focusInEvent(QFocusEvent* event) {
    m_button = -1;
    QListView::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason) return;
    if (!currentIndex().isValid()) markFirstRow(*this);
    // The mark is where the keys are, so the keyboard brings it into view.
    if (currentIndex().isValid()) scrollTo(currentIndex());
}

void RowListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    m_button = -1;
    QListView::currentChanged(current, previous);
    viewport()->update();
}

void RowListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    const QModelIndex current = currentIndex();
    const int rows = model()->rowCount(parent);
    // Qt would make the row before current and mark no button: the ring
    // would leave the place the keys just pressed. The row after moves up
    // into it.
    if (hasFocus() && current.isValid() && current.parent() == parent && current.row() >= start &&
        current.row() <= end && parent == rootIndex()) {
        const int button = m_button;
        const int next = end + 1 < rows && isEnabledRow(end + 1) ? end + 1 : start - 1;
        if (next >= 0 && isEnabledRow(next)) {
            selectionModel()->setCurrentIndex(model()->index(next, modelColumn(), parent), QItemSelectionModel::NoUpdate);
            m_button = std::min(button, static_cast<int>(keysOf(currentIndex()).buttons.size()) - 1);
        }
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

QModelIndex RowListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex target = QListView::moveCursor(action, modifiers);
    if (!model() || !target.isValid() || isEnabledRow(target.row())) return target;
    // A jump may land on a header: the nearest enabled row in the jump's
    // direction takes its place, else the nearest one behind it.
    const bool down = action == MoveDown || action == MoveNext || action == MovePageDown || action == MoveHome ||
                      action == MoveRight;
    const int rows = model()->rowCount(rootIndex());
    for (const int step : {down ? 1 : -1, down ? -1 : 1})
        for (int row = target.row(); row >= 0 && row < rows; row += step)
            if (isEnabledRow(row)) return model()->index(row, modelColumn(), rootIndex());
    return currentIndex();
}

void RowListView::stepButton(int step) {
    const qsizetype buttons = keysOf(currentIndex()).buttons.size();
    m_button = std::clamp(m_button + step, -1, static_cast<int>(buttons) - 1);
    viewport()->update();
}

void RowListView::click(const QModelIndex& index, const QRect& target) {
    QAbstractItemDelegate* painter = itemDelegateForIndex(index);
    if (!painter) return;
    const QStyleOptionViewItem option = optionFor(index);
    const QPointF at(target.center());
    const QPointF global = viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The press may already change the rows; the release goes to the same row or nowhere.
    const QPersistentModelIndex row(index);
    painter->editorEvent(&press, model(), option, index);
    if (row.isValid()) painter->editorEvent(&release, model(), optionFor(row), row);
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
