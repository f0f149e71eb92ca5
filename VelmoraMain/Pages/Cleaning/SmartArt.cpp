/*
 * Paints the illustrations in code and shows them as ready-made images. The constructor asks
 * picture() for its kind's image; picture() calls render() the first time and hands out the cached
 * image afterwards, so paintEvent() just copies pixels. render() paints the body through draw(),
 * lets shadowOf() turn that image into a blurred silhouette, and stacks the two. Shapes are given
 * in grid units that draw() scales, so bodyOf() and drawDetails() must stay on the same grid.
 */
#include "Pages/Cleaning/SmartArt.h"

#include "Theme/Theme.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace velmora {
namespace {

constexpr int kArtSide = 128;
// Room around the picture for the shadow: blur 9, offset 8 down.
constexpr int kMargin = 18;
// 128 + 2 × 18 = 164 pixels a side, for both the cached image and the widget, so painting needs no
// scaling.
constexpr int kPictureSide = kArtSide + 2 * kMargin;
constexpr double kShadowBlur = 9;
constexpr double kShadowDrop = 8;

// top and bottom repeat the outline's vertical extent and carry the gradients, so they must move
// with the path. gloss is the band's height below top, not a coordinate: the disk's 54 from 10
// ends at 64.
struct Body {
    QPainterPath outline;
    double top;
    double bottom;
    double gloss;
    QColor first;
    QColor second;
};

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

Body bodyOf(SmartArt::Kind kind) {
    switch (kind) {
    case SmartArt::Kind::disk:
        return {roundedRect({14, 10, 100, 108}, 24), 10, 118, 54, QColor(0x5CC8FF), QColor(0x2F5FE0)};
    case SmartArt::Kind::shield: {
        QPainterPath path({64, 6});
        path.lineTo(112, 24);
        path.lineTo(112, 58);
        // The two curves mirror each other about x = 64: 112 and 91 on the right answer to 16 and
        // 37 on the left. Shift one side and the other must follow.
        path.cubicTo({112, 90}, {91, 112}, {64, 122});
        path.cubicTo({37, 112}, {16, 90}, {16, 58});
        path.lineTo(16, 24);
        path.closeSubpath();
        return {path, 6, 122, 58, QColor(0x4FF0B4), QColor(0x0E8F7A)};
    }
    case SmartArt::Kind::folder: {
        QPainterPath path({24, 18});
        path.lineTo(50, 18);
        path.lineTo(60, 28);
        path.lineTo(104, 28);
        path.quadTo({116, 28}, {116, 40});
        path.lineTo(116, 102);
        path.quadTo({116, 114}, {104, 114});
        path.lineTo(24, 114);
        path.quadTo({12, 114}, {12, 102});
        path.lineTo(12, 30);
        path.quadTo({12, 18}, {24, 18});
        return {path, 18, 114, 48, QColor(0xFFB070), QColor(0xE64A6B)};
    }
    }
    // No listed Kind gets here; a value outside the enum yields an empty outline, which paints no
    // body.
    return {};
}

QColor white(double opacity) { return withAlpha(Qt::white, opacity); }

// Sets both pen and brush, as fill() does, so neither depends on what the other left behind.
void strokeLine(QPainter& painter, const QPolygonF& line, double width) {
    QPen pen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

void drawDetails(QPainter& painter, SmartArt::Kind kind) {
    switch (kind) {
    case SmartArt::Kind::disk: {
        QPainterPath platter;
        platter.addEllipse(QRectF(34, 24, 60, 60));
        fill(painter, platter, white(0.28));
        painter.setPen(QPen(Qt::white, 5));
        // fill() has just left a white brush; without clearing it the hub would be a solid disc.
        // The hub shares the platter's centre: 57 + 7 = 34 + 30 = 64 across, 47 + 7 = 24 + 30 = 54
        // down.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(57, 47, 14, 14));
        strokeLine(painter, QPolygonF({{60, 62}, {46, 90}}), 7);
        fill(painter, roundedRect({34, 96, 60, 11}, 5.5), white(0.35));
        break;
    }
    case SmartArt::Kind::shield: strokeLine(painter, QPolygonF({{45, 62}, {58, 75}, {83, 48}}), 9); break;
    case SmartArt::Kind::folder: {
        QPainterPath fold;
        fold.addRect(QRectF(12, 42, 104, 8));
        fill(painter, fold, white(0.20));
        fill(painter, roundedRect({36, 60, 56, 10}, 5), white(0.85));
        fill(painter, roundedRect({36, 78, 40, 10}, 5), white(0.60));
        fill(painter, roundedRect({36, 96, 48, 10}, 5), white(0.40));
        break;
    }
    }
}

// A blurred copy of the picture's alpha in black at 35 %, for the shadow.
QImage shadowOf(const QImage& picture) {
    QImage silhouette(picture.size(), QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        // Kept in its own block so that it has finished with the silhouette before a pixmap is
        // made from it.
        QPainter painter(&silhouette);
        painter.drawImage(0, 0, picture);
        // SourceIn multiplies the fill by the alpha already there: an edge pixel at 0.5 becomes
        // black at 0.175, an empty one stays empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(silhouette.rect(), withAlpha(Qt::black, 0.35));
    }
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(silhouette));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(kShadowBlur * 2);
    // The item owns the effect and the scene will own the item, so both go with the local scene.
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QImage blurred(picture.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    QPainter painter(&blurred);
    // Equal source and target rectangles keep the scale at 1:1. Left out, the source would be the
    // scene's own bounds, which need not match the image.
    scene.render(&painter, QRectF(blurred.rect()), QRectF(blurred.rect()));
    return blurred;
}

} // namespace

SmartArt::SmartArt(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    m_picture = picture(kind);
}

QSize SmartArt::sizeHint() const { return {kPictureSide, kPictureSide}; }

// Leaves the painter's state as it was, through the outer save and restore. A size of 64 × 128
// halves widths and keeps heights; gradients and pen widths are in grid units and scale along.
void SmartArt::draw(QPainter& painter, Kind kind, QSizeF size) {
    const Body body = bodyOf(kind);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / kArtSide, size.height() / kArtSide);

    QLinearGradient fillGradient({64, body.top}, {64, body.bottom});
    fillGradient.setColorAt(0, body.first);
    fillGradient.setColorAt(1, body.second);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillGradient);
    painter.drawPath(body.outline);

    painter.save();
    // The gloss is a plain rectangle and takes the body's shape from this clip. The rim is stroked
    // along the outline 2.5 wide, and losing its outer half leaves 1.25 inside. The inner
    // restore() drops the clip before the details.
    painter.setClipPath(body.outline);
    QLinearGradient gloss({64, body.top}, {64, body.top + body.gloss});
    gloss.setColorAt(0, white(0.30));
    gloss.setColorAt(1, white(0.02));
    painter.fillRect(QRectF(0, body.top, kArtSide, body.gloss), gloss);
    QLinearGradient rim({64, body.top}, {64, body.bottom});
    rim.setColorAt(0, white(0.70));
    rim.setColorAt(1, Qt::transparent);
    painter.setPen(QPen(QBrush(rim), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(body.outline);
    painter.restore();

    drawDetails(painter, kind);
    painter.restore();
}

QImage SmartArt::picture(Kind kind) {
    // Widgets live on the window's thread alone, so this needs no lock.
    static std::array<QImage, 3> drawn;
    // Indexed by the enum's value, so a further Kind needs a larger array; at() throws past its
    // end. A null image marks a kind not yet drawn.
    QImage& cached = drawn.at(static_cast<std::size_t>(kind));
    if (cached.isNull()) cached = render(kind);
    return cached;
}

QImage SmartArt::render(Kind kind) {
    QImage picture(kPictureSide, kPictureSide, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(kMargin, kMargin);
        draw(painter, kind, QSizeF(kArtSide, kArtSide));
    }
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The shadow goes down first, so the picture covers it and it shows just past the edges.
    painter.drawImage(QPointF(0, kShadowDrop), shadowOf(picture));
    painter.drawImage(0, 0, picture);
    return result;
}

void SmartArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

} // namespace velmora
