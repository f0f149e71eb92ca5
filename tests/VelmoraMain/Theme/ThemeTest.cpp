// The look: every page has its own icon gradient except the three grey
// ones, and the app stays dark whatever the desktop asks for.
#include "Theme/DarkLook.h"
#include "Theme/DarkStyle.h"
#include "Theme/SectionColors.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QImage>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), Theme::text());
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accent());
}

// A check box as it stands on a card: the card's fill over the window's backdrop.
QImage checkBoxOnCard(DarkStyle& style, bool ticked, bool enabled) {
    QWidget card;
    QPalette palette = darkPalette();
    QColor fill = Theme::backdrop()[0];
    const QColor shade = Theme::cardFill();
    fill = QColor::fromRgbF(fill.redF() * (1 - shade.alphaF()), fill.greenF() * (1 - shade.alphaF()),
                            fill.blueF() * (1 - shade.alphaF()));
    palette.setColor(QPalette::Window, fill);
    card.setPalette(palette);
    card.setAutoFillBackground(true);
    auto* box = new QCheckBox(&card);
    box->setStyle(&style);
    box->setChecked(ticked);
    box->setEnabled(enabled);
    box->adjustSize();
    card.resize(box->size());
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    return card.grab(indicator.adjusted(-2, -2, 2, 2)).toImage();
}

// The largest difference in lightness between any pixel and the first one (the card).
int strongestContrast(const QImage& image) {
    const int ground = QColor(image.pixel(0, 0)).lightness();
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, std::abs(QColor(image.pixel(x, y)).lightness() - ground));
    return strongest;
}

TEST(DarkStyle, CheckBoxesReadOnTheCardAndDisabledOnesLookDisabled) {
    DarkStyle style;
    const QImage unticked = checkBoxOnCard(style, false, true);
    const QImage ticked = checkBoxOnCard(style, true, true);
    ASSERT_FALSE(unticked.isNull());
    EXPECT_GE(strongestContrast(unticked), 80) << "an unticked box stands out from the card";
    EXPECT_GE(strongestContrast(ticked), 80);

    const QImage untickedDisabled = checkBoxOnCard(style, false, false);
    const QImage tickedDisabled = checkBoxOnCard(style, true, false);
    EXPECT_NE(untickedDisabled, unticked) << "a disabled box looks different";
    EXPECT_NE(tickedDisabled, ticked);
    EXPECT_LT(strongestContrast(untickedDisabled), strongestContrast(unticked)) << "and fainter";
    EXPECT_LT(strongestContrast(tickedDisabled), strongestContrast(ticked));
}

// The second of two controls one above the other in a dark window, pictured
// while the first holds the keys and again once Tab has brought them to it.
struct AroundTab {
    QImage without;
    QImage with;
};

AroundTab picturedAroundTab(const std::function<QWidget*(QWidget*)>& make) {
    QWidget window;
    window.setPalette(darkPalette());
    auto* column = new QVBoxLayout(&window);
    QWidget* first = make(&window);
    QWidget* second = make(&window);
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    first->setFocus(Qt::OtherFocusReason);
    AroundTab pictures{second->grab().toImage(), {}};
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    pictures.with = second->grab().toImage();
    return pictures;
}

int countPixels(const QImage& image, const std::function<bool(const QColor&)>& counted) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += counted(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// A check box that Tab reached wears a frame in the accent colour: Space
// acts on it, so the focus must show on the dark card.
TEST(DarkStyle, TheKeyboardsFocusFrameReadsOnTheCard) {
    const AroundTab box =
        picturedAroundTab([](QWidget* window) { return new QCheckBox(QStringLiteral("Označit vše"), window); });
    const auto green = [](const QColor& pixel) { return pixel.green() - std::max(pixel.red(), pixel.blue()) > 60; };
    EXPECT_EQ(countPixels(box.without, green), 0) << "no frame without the focus";
    EXPECT_GT(countPixels(box.with, green), 10) << "the frame around the text";
}

// A plain button that Tab reached wears the accent ring the app's own
// buttons wear, two pixels all round, not Fusion's hairline: "Vyprázdnit…"
// and "Odklidit…" act on Space.
TEST(DarkStyle, APlainButtonThatHoldsTheKeysWearsTheRing) {
    DarkStyle style;
    const AroundTab button = picturedAroundTab([&style](QWidget* window) {
        auto* made = new QPushButton(QStringLiteral("Odklidit…"), window);
        made->setStyle(&style);
        return made;
    });
    const auto accent = [](const QColor& pixel) { return pixel.rgb() == Theme::accent().rgb(); };
    EXPECT_EQ(countPixels(button.without, accent), 0) << "no ring without the focus";
    const int perimeter = 2 * (button.with.width() + button.with.height());
    EXPECT_GE(countPixels(button.with, accent), perimeter) << "a ring in the accent colour all round";
}

} // namespace
} // namespace velmora
