/*
 * Builds the About box and the app's menus, whose entries lead either to that box or straight to
 * one of the site's pages. Links in the box and links in the menu take the same way out: they are
 * handed to the Workspace, not opened by Qt. The connected slots hold the Workspace by reference,
 * so it must outlive the window and an open About box. The box is owned by its parent and also
 * deletes itself on closing.
 */
#include "Shell/AboutBox.h"

#include "Controls/AppNames.h"
#include "Controls/Fonts.h"
#include "Controls/GlossyIcon.h"
#include "Services/Workspace.h"
#include "Theme/SectionColors.h"
#include "Theme/Theme.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

// One arg() call fills all three places in a single pass: an encoded address may hold sequences
// such as %20, which a chained call would take for placeholders. The text is escaped here, so
// callers pass it plain.
QString link(const QUrl& url, const QString& text) {
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
        .arg(url.toString(QUrl::FullyEncoded), Theme::accent().name(), text.toHtmlEscaped());
}

constexpr int kIconSide = 64;

// The app's icon: the smart-scan page's glossy tile, drawn large.
QPixmap appIconPicture(qreal ratio) {
    // At a ratio of 2 this is 128 by 128 pixels for a picture 64 units wide. The ratio is set
    // before the painter begins, so that painting is in logical units; a new pixmap's content is
    // undefined until it is filled.
    QPixmap picture(QSize(kIconSide, kIconSide) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile is placed on a 28-unit square, so the scale is 64 / 28, about 2.29, and its 24-unit
    // side comes out near 55 units.
    const qreal scale = kIconSide / 28.0;
    painter.scale(scale, scale);
    GlossyIcon::paint(painter, QRectF(2, 1, 24, 24), "wand.and.stars", sectionColors(Section::smart));
    return picture;
}

} // namespace

QString aboutCredits() {
    const QString tagline = QCoreApplication::translate("About", "Uklízí jen to, co sám vybereš. Nesbírá žádná data.");
    const QString separator = QStringLiteral("&nbsp;&nbsp;·&nbsp;&nbsp;");
    // The separator is %6 and appears twice. Only the tagline is escaped: the links are already
    // markup, and escaping them would show their tags as text.
    return QStringLiteral("<div align=\"center\"><span style=\"color:%1\">%2</span><br><br>%3%6%4%6%5</div>")
        .arg(Theme::textSecondary().name(QColor::HexArgb), tagline.toHtmlEscaped(),
             link(siteURL(), siteDomain()),
             link(privacyURL(), QCoreApplication::translate("About", "Zásady soukromí")),
             link(licenseURL(), QCoreApplication::translate("About", "Licenční podmínky")), separator);
}

QDialog* showAboutPanel(QWidget* parent, Workspace& workspace) {
    auto* dialog = new QDialog(parent);
    // The returned pointer is good only until the dialog closes; a caller that keeps it longer
    // needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QCoreApplication::translate("About", "O aplikaci %1").arg(appName()));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(28, 24, 28, 16);
    column->setSpacing(12);

    auto* icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(appIconPicture(dialog->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);

    auto* name = new QLabel(appName(), dialog);
    name->setFont(systemFont(20, QFont::Bold));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);

    auto* version = new QLabel(QCoreApplication::translate("About", "Verze %1").arg(appVersion()), dialog);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    version->setFont(systemFont(11));
    version->setAlignment(Qt::AlignCenter);
    QPalette dimmed = version->palette();
    dimmed.setColor(QPalette::WindowText, Theme::textSecondary());
    version->setPalette(dimmed);
    column->addWidget(version);

    auto* credits = new QLabel(aboutCredits(), dialog);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setFont(systemFont(11));
    credits->setTextFormat(Qt::RichText);
    credits->setAlignment(Qt::AlignCenter);
    credits->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while its openExternalLinks is off, which is the default.
    QObject::connect(credits, &QLabel::linkActivated, dialog,
                     [&workspace](const QString& url) { workspace.openUrl(QUrl(url)); });
    column->addWidget(credits);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    column->addWidget(buttons);

    dialog->open();
    return dialog;
}

void addAppMenus(QMenuBar& bar, QWidget* window, Workspace& workspace) {
    QMenu* app = bar.addMenu(appName());
    QAction* about = app->addAction(QCoreApplication::translate("About", "O aplikaci %1").arg(appName()));
    QObject::connect(about, &QAction::triggered, window, [window, &workspace] { showAboutPanel(window, workspace); });
    QAction* update = app->addAction(QCoreApplication::translate("About", "Zkontrolovat aktualizace…"));
    update->setObjectName(QStringLiteral("checkForUpdates"));
    update->setEnabled(false);

    QMenu* help = bar.addMenu(QCoreApplication::translate("About", "Nápověda"));
    const auto addLink = [&](const QString& title, const QUrl& url) {
        QAction* action = help->addAction(title);
        // The address is captured by value because addLink's parameters are gone by the time the
        // entry is chosen.
        QObject::connect(action, &QAction::triggered, window, [&workspace, url] { workspace.openUrl(url); });
    };
    addLink(QCoreApplication::translate("About", "Web aplikace"), siteURL());
    addLink(QCoreApplication::translate("About", "Zásady soukromí"), privacyURL());
    addLink(QCoreApplication::translate("About", "Licenční podmínky"), licenseURL());
}

} // namespace velmora
