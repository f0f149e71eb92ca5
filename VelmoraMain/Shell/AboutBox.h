// AboutBox.h: the About box and the app's own menu commands.
//
// The About box shows appName() and the credits, centred: the tagline, an
// empty line, then the site's domain, "Zásady soukromí" and "Licenční
// podmínky" as links separated by "  ·  " (the separators are not links).
// It opens with open(), never exec().
//
// addAppMenus() adds, in order: the app menu with "O aplikaci <name>" and
// "Zkontrolovat aktualizace…", then the help menu with the three site links.
// This build carries no update-signing key, so there is no self-updater and
// the update command is always disabled.
#pragma once

#include <QString>

class QDialog;
class QMenuBar;
class QWidget;

namespace velmora {

class Workspace;

// The credits as rich text.
[[nodiscard]] QString aboutCredits();
QDialog* showAboutPanel(QWidget* parent, Workspace& workspace);
void addAppMenus(QMenuBar& bar, QWidget* window, Workspace& workspace);

} // namespace velmora
