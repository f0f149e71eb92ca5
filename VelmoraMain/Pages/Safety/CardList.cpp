#include "Pages/Safety/CardList.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

CardList::CardList(QWidget* parent) : Card(4, parent), m_area(new QScrollArea(this)), m_rows(new QWidget) {
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setAutoFillBackground(false);
    m_area->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    m_area->setWidget(m_rows);
    // setWidget() makes the rows paint a background; the card shows through instead.
    m_rows->setAutoFillBackground(false);
    body()->addWidget(m_area);
}

void CardList::setRows(const std::vector<QWidget*>& rows) {
    auto* column = static_cast<QVBoxLayout*>(m_rows->layout());
    // The last item is the stretch that keeps the rows at the top.
    while (column->count() > 1) {
        QLayoutItem* item = column->takeAt(0);
        // A row's own button may be what changed the list, and it is still
        // inside its click: the row goes once the event loop is back.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setParent(m_rows);
        column->insertWidget(static_cast<int>(i), rows[i]);
    }
}

int CardList::rowCount() const { return m_rows->layout()->count() - 1; }

QWidget* CardList::row(int index) const {
    if (index < 0 || index >= rowCount()) return nullptr;
    return m_rows->layout()->itemAt(index)->widget();
}

} // namespace velmora
