// The illustrations probed at a few pixels of a 128 × 128 render: the body's
// gradient, the gloss and rim kept inside the outline, the white details.
#include "Pages/Cleaning/SmartArt.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The image is filled first because a new QImage holds undefined pixels; after that, a pixel still
// at alpha 0 got no paint. The size given to draw equals the image's, so the tests read pixel and
// drawing coordinates one to one.
QImage rendered(SmartArt::Kind kind) {
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SmartArt::draw(painter, kind, QSizeF(128, 128));
    return image;
}

// Most probes come in pairs that differ in one coordinate, so they hold without fixing exact
// shades: the gloss compares y 30 with y 75 in column 22, the rim x 15 with x 20 in row 40.
TEST(SmartArt, DiskBodyGlossRimAndDetails) {
    const QImage disk = rendered(SmartArt::Kind::disk);
    EXPECT_EQ(qAlpha(disk.pixel(4, 4)), 0) << "outside the outline nothing is drawn";
    const QColor bottom = disk.pixelColor(22, 112);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 80) << "the gradient ends in #2F5FE0";
    EXPECT_GT(disk.pixelColor(22, 30).lightness(), disk.pixelColor(22, 75).lightness()) << "the gloss lightens the top";
    EXPECT_GT(disk.pixelColor(15, 40).lightness(), disk.pixelColor(20, 40).lightness()) << "the rim lights the edge";
    EXPECT_EQ(disk.pixelColor(64, 47), QColor(Qt::white)) << "the spindle ring";
}

TEST(SmartArt, ShieldKeepsItsGlossInsideAndDrawsTheCheck) {
    const QImage shield = rendered(SmartArt::Kind::shield);
    EXPECT_EQ(qAlpha(shield.pixel(8, 30)), 0) << "the gloss band spans the width but is clipped to the shield";
    EXPECT_EQ(qAlpha(shield.pixel(64, 2)), 0);
    // QColor equality takes alpha into account, so the pixel must be opaque white, not a
    // translucent blend.
    EXPECT_EQ(shield.pixelColor(58, 75), QColor(Qt::white)) << "the check mark";
    const QColor low = shield.pixelColor(64, 110);
    EXPECT_GT(low.green(), low.red()) << "teal towards #0E8F7A";
}

TEST(SmartArt, FolderTabAndTextLines) {
    const QImage folder = rendered(SmartArt::Kind::folder);
    EXPECT_EQ(qAlpha(folder.pixel(110, 20)), 0) << "beside the tab is outside the folder";
    EXPECT_EQ(qAlpha(folder.pixel(30, 22)), 255) << "the tab";
    const QColor line = folder.pixelColor(64, 65);
    EXPECT_GT(line.red(), 240);
    EXPECT_GT(line.green(), 230) << "the first text line is nearly white";
    // Both probes lie in column 64, at y 65 and y 101, so the difference comes from the lines and
    // not from the place across the folder.
    EXPECT_GT(folder.pixelColor(64, 65).lightness(), folder.pixelColor(64, 101).lightness())
        << "each text line fainter than the one above";
}

} // namespace
} // namespace velmora
