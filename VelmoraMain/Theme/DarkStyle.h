// DarkStyle.h: Qt's Fusion style with check boxes that read on the dark cards.
//
// Fusion draws an unticked box in the palette's base colour, which on the
// app's dark cards all but disappears, and draws a disabled box as it draws
// an enabled one. DarkStyle draws every check box (on its own and in lists)
// as a light outline when unticked and an accent square with a dark tick
// when ticked, and draws a disabled one faded, so "you cannot change this"
// shows at a glance. Fusion draws the keyboard's focus frame (around a check
// box's text, for one) in a darker shade of the outline, which the dark
// cards swallow; DarkStyle draws it in the accent colour, on the same terms:
// once the keyboard has moved the focus in the window; so does the focus
// frame around a widget (a scroll area) that holds the keys itself, which
// Fusion leaves blank, and the tab that holds the keys, which Fusion marks
// a shade off its fill. Everything else is Fusion's.
#pragma once

#include <QProxyStyle>

namespace velmora {

class DarkStyle : public QProxyStyle {
public:
    DarkStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace velmora
