/*
 * Builds each font role from the application's font as it is at the call, changing only pixel size
 * and weight.
 */
#include "Controls/Fonts.h"

#include <QApplication>

namespace velmora {

QFont systemFont(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont largeTitleFont() { return systemFont(26, QFont::Bold); }
QFont bodyFont(QFont::Weight weight) { return systemFont(13, weight); }
QFont captionFont() { return systemFont(11); }

} // namespace velmora
