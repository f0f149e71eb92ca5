// QtTranslations.h: Qt's own texts in Czech.
//
// The standard dialogs, buttons and context menus Qt draws itself ("Look in",
// "Cancel", "Copy") come from Qt's translation catalogue. installQtTranslations()
// loads the Czech one from Qt's translations folder whatever the system's
// language, since the whole app speaks Czech. It answers false when the
// catalogue is not installed; Qt's English texts stay then.
#pragma once

class QCoreApplication;

namespace velmora {

bool installQtTranslations(QCoreApplication& app);

} // namespace velmora
