/*
 * Loads Qt's Czech base catalogue and installs it on the application.
 */
#include "Shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora {

bool installQtTranslations(QCoreApplication& app) {
    // The application is the parent because installTranslator() takes no ownership, and the
    // translator must live while its texts are used.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace velmora
