// DarkLook.h: the app stays dark whatever the desktop's colour scheme.
//
// applyDarkLook() sets DarkStyle (Fusion with check boxes that read on the
// dark cards) and darkPalette(), whose highlight is the theme's accent; the
// window keeps the desktop's own title bar.
#pragma once

#include <QPalette>

class QApplication;

namespace velmora {

[[nodiscard]] QPalette darkPalette();
void applyDarkLook(QApplication& app);

} // namespace velmora
