/*
 * Supplies the app's names, version and site addresses, mostly as constants; finderName() alone is
 * worked out at run time, on its first call.
 */
#include "Controls/AppNames.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velmora {

const QString& appName() {
    static const QString kName = QStringLiteral("Sorvanto");
    return kName;
}

QString appVersion() { return QStringLiteral(VELMORA_VERSION); }

const QString& finderName() {
    // The QCoreApplication must exist before the first call, since the path comes from it and the
    // result is kept for good.
    static const QString kName = [] {
        const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // A leading dot starts a hidden name, not an extension.
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        // "tool.bin" gives "tool"; ".tool" (dot at 0) and "tool" (dot at -1) stay whole.
        return dot > 0 ? file.left(dot) : file;
    }();
    return kName;
}

QString siteDomain() { return QStringLiteral("sorvanto.app"); }

const QUrl& siteURL() {
    static const QUrl kUrl(QStringLiteral("https://sorvanto.app"));
    return kUrl;
}

const QUrl& privacyURL() {
    static const QUrl kUrl(QStringLiteral("https://sorvanto.app/privacy"));
    return kUrl;
}

const QUrl& licenseURL() {
    static const QUrl kUrl(QStringLiteral("https://sorvanto.app/license"));
    return kUrl;
}

} // namespace velmora
