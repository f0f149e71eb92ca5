// A lit badge casts a soft shadow below its circle: dark just under the
// edge, fading to nothing within a few pixels, never a second hard disc.
#include "Pages/Activity/Badge.h"

#include <QImage>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QImage drawn(bool lit) {
    Badge badge(QStringLiteral("Bez zbytků"), "leaf.fill", Theme::blueGradient(), lit);
    badge.resize(100, 110);
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    badge.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());  // the circle only, not the title
    return image;
}

TEST(Badge, ALitBadgeCastsASoftShadow) {
    const QImage lit = drawn(true);
    const QImage unlit = drawn(false);
    // The circle spans y 2 to 56; the shadow is dropped 4 pixels and blurred 5 beyond its edge.
    const int x = lit.width() / 2;
    const auto alpha = [x](const QImage& image, int y) { return qAlpha(image.pixel(x, y)); };
    EXPECT_EQ(alpha(unlit, 58), 0) << "an unlit badge casts no shadow";
    EXPECT_GT(alpha(lit, 57), 0) << "a lit one darkens the ground just below it";
    EXPECT_GT(alpha(lit, 57), alpha(lit, 61)) << "and fades";
    EXPECT_GT(alpha(lit, 61), alpha(lit, 64));
    EXPECT_EQ(alpha(lit, 67), 0) << "to nothing a few pixels further";
}

} // namespace
} // namespace velmora
