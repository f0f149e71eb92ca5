/*
 * Nests a widget with a column layout in a scroll area, so rows added to the returned layout
 * scroll within the card.
 */
#include "Controls/ScrollingColumn.h"

#include "Controls/Card.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

QVBoxLayout* addScrollingColumn(Card& card, const QMargins& margins, int spacing) {
    auto* scroll = new QScrollArea(&card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    // setWidget() makes the content fill its background; the card shows through instead.
    content->setAutoFillBackground(false);
    card.body()->addWidget(scroll);
    // The caller gets only the layout; scroll area and content belong to the card through their Qt
    // parents and go with it.
    return column;
}

} // namespace velmora
