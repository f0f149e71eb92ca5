// Theme.h: the app's one look, dark and green: every named colour and
// two-colour gradient the pages draw with, and the chart palettes.
//
// Each name is its own constant even where two share a value (text and gloss,
// shadow and chartHole, success and diskReclaimable), so a role can change
// alone. All colours are sRGB. A gradient is two colours, top or leading
// first; the view that uses it decides the direction.
#pragma once

#include <QColor>

#include <array>
#include <cstdint>

namespace velmora {

using Gradient = std::array<QColor, 2>;

// Two 24-bit 0xRRGGBB values as an opaque gradient.
Gradient gradient(std::uint32_t top, std::uint32_t bottom);

namespace Theme {

QColor accent();
QColor ink();
QColor text();
QColor textSecondary();
QColor textTertiary();
QColor success();
QColor warning();
QColor danger();
QColor cardFill();
QColor cardStroke();
QColor well();
QColor track();
QColor shadow();
QColor gloss();
QColor glow();
QColor sidebarFill();
QColor sidebarStroke();
QColor selection();
QColor badgeFill();
QColor chartHole();
QColor chartHoleStroke();
QColor diskApps();
QColor diskDocuments();
QColor diskMedia();
QColor diskHome();
QColor diskReclaimable();
QColor diskSystem();

// Runs from the top-leading to the bottom-trailing corner of the window.
Gradient backdrop();
Gradient blueGradient();
Gradient tealGradient();
Gradient sunsetGradient();
Gradient amberGradient();
Gradient limeGradient();
Gradient greyGradient();
Gradient dimGradient();

// Charts take these in turn: segment i gets colour i modulo 8.
const std::array<QColor, 8>& chartPalette();

} // namespace Theme

// The storage page's swatches and the ring chart's inner ring.
const std::array<QColor, 8>& storagePalette();

// `color` at the given opacity; the palette's translucent whites and blacks
// are built this way.
QColor withAlpha(QColor color, double opacity);

} // namespace velmora
