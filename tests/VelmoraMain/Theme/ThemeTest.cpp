// The look: every page has its own icon gradient except the three grey
// ones, and the app stays dark whatever the desktop asks for.
#include "Theme/DarkLook.h"
#include "Theme/SectionColors.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

TEST(Theme, PagesHaveTheirOwnIconGradientsAndTheWindowStaysDark) {
    std::set<std::pair<QRgb, QRgb>> seen;
    for (Section section : kAllSections) {
        const Gradient colors = sectionColors(section);
        const bool grey = section == Section::system || section == Section::history || section == Section::exclusions;
        if (grey) {
            EXPECT_EQ(colors, Theme::greyGradient()) << rawValue(section);
            continue;
        }
        EXPECT_TRUE(seen.insert({colors[0].rgba(), colors[1].rgba()}).second) << rawValue(section) << " shares a gradient";
    }
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(gradient(0x9EF07A, 0x0A1D20)[0], Theme::accent());

    QApplication::setPalette(QPalette(Qt::white));
    applyDarkLook(*qApp);
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), Theme::text());
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accent());
}

} // namespace
} // namespace velmora
