// Meter.h: a bar meter 6 pixels high across its container's width.
//
// A capsule track of Theme::track with a capsule of the given colour over it
// from the left, the width times the value clamped to 0..1. A value below 0
// or not a number draws an empty bar; above 1 a full one.
#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// Paints `widget`'s rectangle as a capsule track with a capsule of `color`
// from `left` over `width` pixels; nothing over it when `width` is not positive.
void paintCapsuleBar(QWidget& widget, double left, double width, QColor color);

class Meter : public QWidget {
    Q_OBJECT
public:
    Meter(double value, QColor color, QWidget* parent = nullptr);

    void setValue(double value);
    void setColor(QColor color);
    // The filled fraction actually drawn.
    [[nodiscard]] double fraction() const;

    [[nodiscard]] QSize sizeHint() const override { return {120, 6}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {12, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value;
    QColor m_color;
};

} // namespace velmora
