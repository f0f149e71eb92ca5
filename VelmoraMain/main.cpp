// The windowed app: one QApplication, one Model, one window.
#include "Model/Model.h"
#include "Shell/AppNames.h"
#include "Shell/MainWindow.h"
#include "Theme/DarkLook.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(velmora::appName());
    // Qt's own search path lacks the desktop's icon folders on some platforms
    // (the offscreen one among them), so the theme is found through the data folders.
    QStringList iconPaths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        iconPaths << data + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    velmora::applyDarkLook(app);

    velmora::Model model;
    velmora::MainWindow window(model);
    window.show();
    return QApplication::exec();
}
