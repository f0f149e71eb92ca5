// AppTestMain.cpp: one QApplication for every app test, set up so that
// pictures and texts repeat exactly: the offscreen platform, DejaVu fonts,
// the Czech locale, Qt's own texts in Czech and the Adwaita icon theme from
// the system's data folders. A run that asOrdinaryUser() began drops to an
// ordinary user before anything else.
#include "Shell/QtTranslations.h"
#include "Support/OrdinaryUser.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    velmora::test::dropToNobodyWhenAsked();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    velmora::installQtTranslations(app);
    QStringList iconPaths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        iconPaths << data + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
