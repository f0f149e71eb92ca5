// The windowed app: one QApplication, one Model, one window.
#include "Controls/AppNames.h"
#include "Model/Model.h"
#include "Platform/UserHome.h"
#include "Shell/AppLocale.h"
#include "Shell/MainWindow.h"
#include "Shell/QtTranslations.h"
#include "Theme/DarkLook.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(velmora::appName());
    velmora::installQtTranslations(app);
    velmora::useUsersLocale();
    // Qt's own search path lacks the desktop's icon folders on some platforms
    // (the offscreen one among them), so the theme is found through the data folders.
    QStringList iconPaths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        iconPaths << data + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    velmora::applyDarkLook(app);

    // The one home of the whole app, chosen before anything reads it.
    const auto home = velmora::processHome();
    if (!home) {
        std::fprintf(stderr, "%s\n", QObject::tr("Domovskou složku nejde zjistit.").toLocal8Bit().constData());
        return 1;
    }
    velmora::ModelFacilities facilities;
    facilities.home = *home;
    velmora::Model model(nullptr, std::move(facilities));
    velmora::MainWindow window(model);
    window.show();
    return QApplication::exec();
}
