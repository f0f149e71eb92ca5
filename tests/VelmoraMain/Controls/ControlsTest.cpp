// The shared controls: what each draws in its edge states, and the notices
// following the model.
#include "Controls/Fonts.h"
#include "Controls/Meter.h"
#include "Controls/Notices.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Controls/SelectionSummary.h"
#include "Controls/ValueLine.h"
#include "Model/Model.h"
#include "Theme/Theme.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

// Nothing is put on screen here: each control is asked through its getters for the state it would
// draw.
TEST(Controls, DrawTheirEdgeStates) {
    // 1.5 lies past the full mark, so the constructor must already clamp it to 1.0; setValue
    // clamps -0.2 up to 0.0 in the same way.
    Meter meter(1.5, Theme::accent());
    EXPECT_EQ(meter.fraction(), 1.0);
    meter.setValue(-0.2);
    EXPECT_EQ(meter.fraction(), 0.0);
    // Comparisons with NaN are false, so a clamp built from plain comparisons can let it through;
    // the meter has to turn it into an empty 0.0.
    meter.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(meter.fraction(), 0.0);
    meter.setValue(0.25);
    EXPECT_EQ(meter.fraction(), 0.25);

    PrimaryButton primary(QStringLiteral("Vyčistit"));
    PillButton pill(QStringLiteral("Vybrat vše"));
    // setDown puts the button in its pressed state without a mouse event, so no click is emitted
    // on the way.
    primary.setDown(true);
    pill.setDown(true);
    EXPECT_EQ(primary.drawnOpacity(), 0.75);
    EXPECT_EQ(pill.drawnOpacity(), 0.7);
    // Both buttons were pressed a moment ago, so 0.4 has to replace the pressed 0.75 and 0.7, not
    // multiply with them.
    primary.setEnabled(false);
    pill.setEnabled(false);
    EXPECT_EQ(primary.drawnOpacity(), 0.4) << "disabled wins over pressed";
    EXPECT_EQ(pill.drawnOpacity(), 0.4);
    EXPECT_GT(primary.sizeHint().width(), 28);

    // Sizes count in powers of ten: 1,534,000,000 / 10^9 = 1.534, shown as "1,53 GB". Units of
    // 1024 would give about 1.43. The count is grouped with a no-break space, written as an escape
    // below so that it is not mistaken for a plain one.
    SelectionSummary summary(12345, 1'534'000'000);
    EXPECT_EQ(summary.countText(), QStringLiteral("12\u00A0345")) << "grouped as the locale groups digits";
    EXPECT_EQ(summary.bytesText(), QStringLiteral("1,53 GB"));
}

// A filled button reached by Tab shows it: "Odstranit vybrané…" took the
// keys without a sign. A click gives no ring.
TEST(TextButtons, ShowTheKeyboardsFocus) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new PillButton(QStringLiteral("Skenovat znovu"), &window);
    auto* primary = new PrimaryButton(QStringLiteral("Odstranit vybrané…"), &window);
    auto* pill = new PillButton(QStringLiteral("Najít zbytky"), &window);
    for (QWidget* button : {static_cast<QWidget*>(before), static_cast<QWidget*>(primary), static_cast<QWidget*>(pill)}) {
        // Strong focus accepts both Tab and a click, so the same button can be reached by both
        // roads and its pictures compared.
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // These pictures are the reference for the whole test, so they must be taken before either
    // button has had the focus.
    const QImage primaryAlone = primary->grab().toImage();
    const QImage pillAlone = pill->grab().toImage();
    QTest::mouseClick(primary, Qt::LeftButton);
    // The explicit mouse reason makes sure the button holds the focus the way a click gives it,
    // whatever the simulated click did by itself.
    primary->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(primary->grab().toImage(), primaryAlone) << "no ring after a click";

    // The focus first goes back to the button above, so that primary gets it anew, this time with
    // the Tab reason.
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(primary->hasFocus());
    // The button is focused here as it was after the click; only the reason differs, so the
    // changed picture comes from the reason.
    EXPECT_NE(primary->grab().toImage(), primaryAlone);
    QTest::keyClick(primary, Qt::Key_Tab);
    ASSERT_TRUE(pill->hasFocus());
    EXPECT_NE(pill->grab().toImage(), pillAlone);
    EXPECT_EQ(primary->grab().toImage(), primaryAlone) << "the ring goes with the focus";
}

TEST(RoundButton, BreathesOnlyWhenEnabledAndMoving) {
    RoundButton button(QStringLiteral("Skenovat"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The button must be shown before the first check, since a halo that is not on screen does not
    // breathe.
    button.show();
    EXPECT_TRUE(button.breathing());

    button.setStill(true);
    EXPECT_FALSE(button.breathing());
    EXPECT_EQ(button.phase(), 0.0) << "still shows the resting halo";
    // Stillness is lifted before the button is disabled, so each of the two reasons to stop is
    // tested alone.
    button.setStill(false);
    button.setEnabled(false);
    EXPECT_FALSE(button.breathing());
    EXPECT_EQ(button.phase(), 0.0);

    const QPoint centre = button.rect().center();
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks, 0) << "a disabled button does nothing";
    button.setEnabled(true);
    // The point (4, 4) is inside the widget's rectangle but in its corner, outside the circle. The
    // click at the centre that follows proves the button was able to answer.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicks, 0) << "only the circle takes clicks, not the halo";
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(RoundButton(QStringLiteral("Start")).titlePixelSize(), 15.0) << "a short title keeps its size";
    // A long title shrinks to fit, but no further than 70 percent: between 10.5 and 15 pixels.
    RoundButton longTitle(QStringLiteral("Prohledat všechno"));
    EXPECT_LT(longTitle.titlePixelSize(), 15.0);
    EXPECT_GE(longTitle.titlePixelSize(), 15.0 * 0.7);
}

// Records the areas a widget is asked to repaint.
class PaintedAreas : public QObject {
public:
    // The filter only observes and does not own the widget. Qt drops an event filter when the
    // filter object is destroyed, so one can be made on the stack halfway through a test.
    explicit PaintedAreas(QWidget& watched) { watched.installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The region is in the watched widget's own coordinates. For the window these are also
            // the coordinates of its child's geometry(), which lets the two be compared.
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // False passes the event on; true would keep the widget from painting at all.
        return false;
    }
};

TEST(RoundButton, BreathingRepaintsOnlyTheButtonAndRestsWhileItsWindowIsAway) {
    QWidget window;
    window.resize(600, 400);
    auto* button = new RoundButton(QStringLiteral("Skenovat"), &window);
    // The button stands clear of the window's edges, so a repaint of the whole window would reach
    // outside its geometry and be noticed.
    button->move(220, 120);
    // Installed before show(), or the first paint could be missed and the wait below would never
    // end.
    PaintedAreas first(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(button->breathing());
    // The first paint may come in pieces. The wait ends when their union covers the window; a late
    // piece would otherwise be counted against the halo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (QRegion(window.rect()) - first.painted).isEmpty(); }, 5000))
        << "the window's first full paint is behind us";

    PaintedAreas around(window);
    PaintedAreas onButton(*button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return onButton.paints >= 3; }, 5000)) << "the halo moves";
    // An empty region is accepted separately, because QRect::contains() answers false for a null
    // rectangle.
    EXPECT_TRUE(button->geometry().contains(around.painted.boundingRect()) || around.painted.isEmpty())
        << "the window repaints only behind the button";
    EXPECT_GT(button->phase(), 0.0);

    // No events are processed between a change of the window and its check, so the halo must stop
    // and start within the call itself.
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(button->breathing()) << "a minimised window shows no halo";
    EXPECT_EQ(button->phase(), 0.0);
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(button->breathing());
    window.hide();
    EXPECT_FALSE(button->breathing()) << "a hidden window shows no halo";
    window.show();
    EXPECT_TRUE(button->breathing());
}

TEST(ValueLine, ShrinksToFitDownToSixtyPercent) {
    ValueLine line(QStringLiteral("888,8"), systemFont(52, QFont::Thin), Theme::text(), QStringLiteral("GB"),
                   systemFont(15, QFont::Medium), Theme::text());
    // Taken once, before any resize, so every share in the loop is a share of the full-size width.
    const int natural = line.sizeHint().width();
    auto* number = line.findChild<QLabel*>(QStringLiteral("number"));
    ASSERT_NE(number, nullptr);
    // Rounded up, so the minimum never falls a fraction of a pixel below 60 percent.
    EXPECT_EQ(line.minimumSizeHint().width(), static_cast<int>(std::ceil(natural * 0.6)));

    struct Width { double share; double scale; };
    // Spare room does not enlarge the number (1.5 gives 1.0), a tighter line scales with its width
    // (0.75 gives 0.75), and below the limit the scale stays put (0.3 gives 0.6).
    for (const Width& w : {Width{1.5, 1.0}, Width{1.0, 1.0}, Width{0.75, 0.75}, Width{0.3, 0.6}}) {
        line.resize(static_cast<int>(natural * w.share), line.sizeHint().height());
        // Qt holds back the resize event of a hidden widget until it is shown, so the scale can be
        // read only after show().
        line.show();
        EXPECT_NEAR(line.scale(), w.scale, 0.01) << "at " << w.share << " of its width";
        // The pixel size is rounded down so the digits do not outgrow the scale: at 0.6, 52 * 0.6
        // = 31.2 gives 31.
        EXPECT_EQ(number->font().pixelSize(), static_cast<int>(std::floor(52 * line.scale())));
    }
}

// Sizes, counts and scores are set in digits of one width, so a figure that
// changes does not make its neighbours jump. Qt 6.4 has no switch for tabular
// figures; the app's font (DejaVu Sans) draws every digit at one width.
TEST(Fonts, FiguresUseDigitsOfOneWidth) {
    const std::vector<QFont> figureFonts{systemFont(52, QFont::Thin), systemFont(48, QFont::Thin),
                                         systemFont(26, QFont::Light), systemFont(15, QFont::DemiBold), bodyFont(),
                                         captionFont()};
    for (const QFont& font : figureFonts) {
        // The floating-point metrics keep fractions of a pixel, which whole-pixel metrics could
        // round away along with a small difference between digits.
        const QFontMetricsF metrics(font);
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero)
                << digit << " at " << font.pixelSize() << " px, weight " << font.weight();
    }
}

TEST(Notices, ShowWhatTheModelHoldsMessageFirst) {
    // The order of these locals matters: the page, which owns the notices, is destroyed first,
    // then the model they follow, and the doubles behind the model last.
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    QWidget page;
    auto& notices = *new Notices(model, &page);
    page.show();
    EXPECT_FALSE(notices.isVisible()) << "neither: nothing shows";

    // The error is set before the message, so the order checked below cannot come from the order
    // of arrival.
    model.setError(QStringLiteral("Start: disk je plný"));
    model.setMessage(QStringLiteral("Hotovo: 3 položek."));
    EXPECT_TRUE(notices.messageShown());
    EXPECT_TRUE(notices.errorShown());
    EXPECT_EQ(notices.messageText(), QStringLiteral("Hotovo: 3 položek."));
    EXPECT_EQ(notices.errorText(), QStringLiteral("Start: disk je plný"));
    // Activating the layout places the rows at once; without it their y() could still be the one
    // from before they were laid out.
    notices.layout()->activate();
    // value() gives a null pointer where there is no such child, so a missing row fails the
    // assertions below instead of reading past the list.
    const QWidget* rows[] = {notices.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0),
                             notices.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(1)};
    ASSERT_NE(rows[0], nullptr);
    ASSERT_NE(rows[1], nullptr);
    EXPECT_LT(rows[0]->y(), rows[1]->y()) << "the message sits above the error";

    // Each notice is cleared on its own: the error stays when the message goes, and the whole
    // control hides only after both are empty.
    model.setMessage(std::nullopt);
    EXPECT_FALSE(notices.messageShown());
    EXPECT_TRUE(notices.errorShown());
    model.setError(std::nullopt);
    EXPECT_FALSE(notices.isVisible());
}

} // namespace
} // namespace velmora
