// AppNames.h: the app's two names and the addresses of its web site.
//
// appName() is the display name: "Sorvanto" (the app carries no bundle
// property list with a display name of its own); it titles the window and the
// About box. finderName() is the name the file manager shows for the app: the
// running executable's file name without its extension. Both are computed
// once and kept.
#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

[[nodiscard]] const QString& appName();
// The version the build was made as ("1.0"), shown in the About box.
[[nodiscard]] QString appVersion();
[[nodiscard]] const QString& finderName();

[[nodiscard]] const QUrl& siteURL();
[[nodiscard]] const QUrl& privacyURL();
[[nodiscard]] const QUrl& licenseURL();
// The site's domain as the About box shows it.
[[nodiscard]] QString siteDomain();

} // namespace velmora
