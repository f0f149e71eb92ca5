// The shared controls: what each draws in its edge states, and the notices
// following the model.
#include "Controls/Meter.h"
#include "Controls/Notices.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Controls/SelectionSummary.h"
#include "Model/Model.h"
#include "Theme/Theme.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

TEST(Controls, DrawTheirEdgeStates) {
    Meter meter(1.5, Theme::accent());
    EXPECT_EQ(meter.fraction(), 1.0);
    meter.setValue(-0.2);
    EXPECT_EQ(meter.fraction(), 0.0);
    meter.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(meter.fraction(), 0.0);
    meter.setValue(0.25);
    EXPECT_EQ(meter.fraction(), 0.25);

    PrimaryButton primary(QStringLiteral("Vyčistit"));
    PillButton pill(QStringLiteral("Vybrat vše"));
    primary.setDown(true);
    pill.setDown(true);
    EXPECT_EQ(primary.drawnOpacity(), 0.75);
    EXPECT_EQ(pill.drawnOpacity(), 0.7);
    primary.setEnabled(false);
    pill.setEnabled(false);
    EXPECT_EQ(primary.drawnOpacity(), 0.4) << "disabled wins over pressed";
    EXPECT_EQ(pill.drawnOpacity(), 0.4);
    EXPECT_GT(primary.sizeHint().width(), 28);

    SelectionSummary summary(12345, 1'534'000'000);
    EXPECT_EQ(summary.countText(), QStringLiteral("12\u00A0345")) << "grouped as the locale groups digits";
    EXPECT_EQ(summary.bytesText(), QStringLiteral("1,53 GB"));
}

TEST(RoundButton, BreathesOnlyWhenEnabledAndMoving) {
    RoundButton button(QStringLiteral("Skenovat"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    button.show();
    EXPECT_TRUE(button.breathing());

    button.setStill(true);
    EXPECT_FALSE(button.breathing());
    EXPECT_EQ(button.phase(), 0.0) << "still shows the resting halo";
    button.setStill(false);
    button.setEnabled(false);
    EXPECT_FALSE(button.breathing());
    EXPECT_EQ(button.phase(), 0.0);

    const QPoint centre = button.rect().center();
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks, 0) << "a disabled button does nothing";
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicks, 0) << "only the circle takes clicks, not the halo";
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(RoundButton(QStringLiteral("Start")).titlePixelSize(), 15.0) << "a short title keeps its size";
    RoundButton longTitle(QStringLiteral("Prohledat všechno"));
    EXPECT_LT(longTitle.titlePixelSize(), 15.0);
    EXPECT_GE(longTitle.titlePixelSize(), 15.0 * 0.7);
}

TEST(Notices, ShowWhatTheModelHoldsMessageFirst) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    QWidget page;
    auto& notices = *new Notices(model, &page);
    page.show();
    EXPECT_FALSE(notices.isVisible()) << "neither: nothing shows";

    model.setError(QStringLiteral("Start: disk je plný"));
    model.setMessage(QStringLiteral("Hotovo: 3 položek."));
    EXPECT_TRUE(notices.messageShown());
    EXPECT_TRUE(notices.errorShown());
    EXPECT_EQ(notices.messageText(), QStringLiteral("Hotovo: 3 položek."));
    EXPECT_EQ(notices.errorText(), QStringLiteral("Start: disk je plný"));
    notices.layout()->activate();
    const QWidget* rows[] = {notices.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0),
                             notices.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(1)};
    ASSERT_NE(rows[0], nullptr);
    ASSERT_NE(rows[1], nullptr);
    EXPECT_LT(rows[0]->y(), rows[1]->y()) << "the message sits above the error";

    model.setMessage(std::nullopt);
    EXPECT_FALSE(notices.messageShown());
    EXPECT_TRUE(notices.errorShown());
    model.setError(std::nullopt);
    EXPECT_FALSE(notices.isVisible());
}

} // namespace
} // namespace velmora
