// CardList.h: a scrolling column of row widgets in the card look.
//
// The rows sit 4 pixels inside the card's edge on every side; the scroll
// area paints no background of its own, so the card shows through. The list
// is there even with no rows. setRows() replaces every row at once; callers
// replace rows only when what they list has changed, so the scroll position
// survives every other redraw.
#pragma once

#include "Controls/Card.h"

#include <vector>

class QScrollArea;

namespace velmora {

class CardList : public Card {
    Q_OBJECT
public:
    explicit CardList(QWidget* parent = nullptr);

    // The list takes the rows over; the rows replaced are deleted later, so
    // a row's button may replace the rows from its own click.
    void setRows(const std::vector<QWidget*>& rows);
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] QWidget* row(int index) const;

private:
    QScrollArea* m_area;
    QWidget* m_rows;
};

} // namespace velmora
