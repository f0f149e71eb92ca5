/*
 * Turns hex constants into QColor values through a few small helpers. The single colours and
 * gradients are built anew on each call and returned by value, so a caller may alter its copy
 * freely. The two chart palettes are instead built once and handed out by reference.
 */
#include "Theme/Theme.h"

namespace velmora {

namespace {

// Takes one byte per channel: 0x9EF07A becomes red 158, green 240, blue 122. Bits above the lower
// 24 are ignored, and the result is fully opaque.
QColor hex(std::uint32_t rgb) {
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor white(double opacity) { return withAlpha(Qt::white, opacity); }
QColor black(double opacity) { return withAlpha(Qt::black, opacity); }

} // namespace

// Scales the alpha the colour already has instead of replacing it: an opaque colour at 0.5 ends at
// 0.5, and passing that result in again at 0.5 gives 0.25. The opacity belongs between 0 and 1,
// the range setAlphaF() accepts. The colour is a copy, so the caller's own is unchanged.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

Gradient gradient(std::uint32_t top, std::uint32_t bottom) { return {hex(top), hex(bottom)}; }

namespace Theme {

QColor accent() { return hex(0x9EF07A); }
QColor ink() { return hex(0x0A1D20); }
QColor text() { return Qt::white; }
QColor textSecondary() { return white(0.7); }
QColor textTertiary() { return white(0.5); }
QColor success() { return hex(0x7DFFC9); }
QColor warning() { return hex(0xFFD36B); }
QColor danger() { return hex(0xFF8F8F); }
QColor cardFill() { return black(0.16); }
QColor cardStroke() { return white(0.1); }
QColor well() { return black(0.22); }
QColor track() { return black(0.3); }
QColor shadow() { return black(0.35); }
QColor gloss() { return Qt::white; }
QColor glow() { return white(0.13); }
QColor sidebarFill() { return white(0.09); }
QColor sidebarStroke() { return white(0.12); }
QColor selection() { return white(0.17); }
QColor badgeFill() { return black(0.18); }
QColor chartHole() { return black(0.35); }
QColor chartHoleStroke() { return white(0.25); }
QColor diskApps() { return hex(0x5C8DFF); }
QColor diskDocuments() { return hex(0xD06BFF); }
QColor diskMedia() { return hex(0xFF6B8A); }
QColor diskHome() { return hex(0xFFB36B); }
QColor diskReclaimable() { return hex(0x7DFFC9); }
QColor diskSystem() { return hex(0xAAB4C8); }

Gradient backdrop() { return gradient(0x0F2F3A, 0x1D6B4D); }
Gradient blueGradient() { return gradient(0x5CC8FF, 0x2F5FE0); }
Gradient tealGradient() { return gradient(0x4FF0B4, 0x0E8F7A); }
Gradient sunsetGradient() { return gradient(0xFFB070, 0xE64A6B); }
Gradient amberGradient() { return gradient(0xFFD36B, 0xF08A24); }
Gradient limeGradient() { return gradient(0xB6F57A, 0x1F9D55); }
Gradient greyGradient() { return gradient(0xC3C9D6, 0x7B8496); }
// Both ends are equal, so it paints as a flat translucent tint. It is put together directly
// because gradient() can only make opaque colours.
Gradient dimGradient() { return {white(0.1), white(0.1)}; }

// The static array is initialised on the first call, and the reference stays valid until the
// program's statics are destroyed. Callers pick colours by position, so reordering the entries
// recolours existing charts.
const std::array<QColor, 8>& chartPalette() {
    static const std::array<QColor, 8> palette{hex(0xFF6B8A), hex(0xFFB36B), hex(0xFFE07A), hex(0x7DFFC9),
                                               hex(0x5CC8FF), hex(0x8F9CFF), hex(0xD06BFF), hex(0xC3C9D6)};
    return palette;
}

} // namespace Theme

// Holds the same values as Theme::chartPalette() in an array of its own, so editing one leaves the
// other as it is; a change meant for both has to be made twice.
const std::array<QColor, 8>& storagePalette() {
    static const std::array<QColor, 8> palette{hex(0xFF6B8A), hex(0xFFB36B), hex(0xFFE07A), hex(0x7DFFC9),
                                               hex(0x5CC8FF), hex(0x8F9CFF), hex(0xD06BFF), hex(0xC3C9D6)};
    return palette;
}

} // namespace velmora
