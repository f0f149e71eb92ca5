// Fonts.h: the app's few font roles, sized in pixels so a page looks the
// same at any desktop font setting. The family is the application's.
#pragma once

#include <QFont>

namespace velmora {

// The system font at `pixels`, with the given weight.
QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal);
// The large page title.
QFont largeTitleFont();
// Running text and button labels.
QFont bodyFont(QFont::Weight weight = QFont::Normal);
// Small explanatory text under or beside a figure.
QFont captionFont();

} // namespace velmora
