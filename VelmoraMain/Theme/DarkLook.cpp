/*
 * Builds the application's palette and installs it together with DarkStyle. The window and base
 * fills are set here and the button fill is derived from the first; the other roles take Theme
 * colours, so a change there carries over to standard widgets.
 */
#include "Theme/DarkLook.h"

#include "Theme/DarkStyle.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QPalette>

namespace velmora {

QPalette darkPalette() {
    const QColor base = QColor::fromRgb(0x12, 0x2E, 0x33);
    const QColor window = QColor::fromRgb(0x16, 0x3A, 0x3C);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, Theme::text());
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, Theme::text());
    palette.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    palette.setColor(QPalette::Text, Theme::text());
    // A factor of 120 raises the colour's HSV value by a fifth, here from 60 to 72, which lifts
    // buttons off the window fill.
    palette.setColor(QPalette::Button, window.lighter(120));
    palette.setColor(QPalette::ButtonText, Theme::text());
    palette.setColor(QPalette::BrightText, Theme::danger());
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, Theme::ink());
    palette.setColor(QPalette::Link, Theme::accent());
    palette.setColor(QPalette::LinkVisited, Theme::accent());
    // Has to follow the calls above: setColor() without a group writes all groups, the disabled
    // one included, and would undo these.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Theme::textTertiary());
    return palette;
}

void applyDarkLook(QApplication& app) {
    // QApplication takes ownership of the style. The palette is set second because switching
    // styles can reset it.
    app.setStyle(new DarkStyle);
    app.setPalette(darkPalette());
}

} // namespace velmora
