// ScrollingColumn.h: a column of rows that scrolls inside a card.
//
// addScrollingColumn() puts a frameless, resizing scroll area into the
// card's body and answers the column layout of its content, with the
// margins and spacing given. The content paints no ground of its own: the
// card shows through under the rows.
#pragma once

#include <QMargins>

class QVBoxLayout;

namespace velmora {

class Card;

[[nodiscard]] QVBoxLayout* addScrollingColumn(Card& card, const QMargins& margins, int spacing);

} // namespace velmora
