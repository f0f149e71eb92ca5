// GlossyIcon.h: the small glossy tile that marks each page in the sidebar.
//
// A 24 × 24 rounded square (radius 7) filled top to bottom with the page's
// two colours, a glossy rim (white at 0.5 fading to clear at the centre),
// the symbol in Theme::text over it, and a soft Theme::shadow 1.5 pixels
// below. paint() draws it into a 24 × 24 box of any painter, so lists can
// draw it without a widget per row.
#pragma once

#include "Theme/Theme.h"

#include <QWidget>

#include <string>

namespace velmora {

class GlossyIcon : public QWidget {
    Q_OBJECT
public:
    GlossyIcon(std::string symbol, Gradient colors, QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& box, std::string_view symbol, const Gradient& colors);

    [[nodiscard]] QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    Gradient m_colors;
};

} // namespace velmora
