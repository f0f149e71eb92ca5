// DarkLook.h: the app stays dark whatever the desktop's colour scheme.
//
// applyDarkLook() sets the Fusion style and a dark palette whose highlight is
// the theme's accent; the window keeps the desktop's own title bar.
#pragma once

class QApplication;

namespace velmora {

void applyDarkLook(QApplication& app);

} // namespace velmora
