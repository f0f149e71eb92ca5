// Card.h: the card look every page's panels share.
//
// paintCard() draws it into any rectangle: a rounded rectangle of radius 14
// filled with Theme::cardFill and a 1-pixel border of Theme::cardStroke
// inside its edge. Card is a container that paints the look behind its
// body(), a column padded by the caller's choice (16 on the overview's
// cards, 4 around lists).
#pragma once

#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace velmora {

void paintCard(QPainter& painter, const QRectF& rect);

class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(int padding = 16, QWidget* parent = nullptr);

    [[nodiscard]] QVBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
};

} // namespace velmora
