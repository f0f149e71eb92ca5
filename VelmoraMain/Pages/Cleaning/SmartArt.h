// SmartArt.h: the smart-scan page's three glossy illustrations.
//
// A disk, a shield with a check mark and a folder with text lines, drawn
// with paths and gradients on a 128 × 128 grid: the body's gradient, a gloss
// band and a light rim both kept inside the outline, then the white details,
// and behind it all a soft drop shadow. The widget is fixed at 128 × 128
// plus room for the shadow; draw() paints any size, stretched per axis.
#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace velmora {

class SmartArt : public QWidget {
    Q_OBJECT
public:
    enum class Kind { disk, shield, folder };

    explicit SmartArt(Kind kind, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // The illustration alone, without its shadow, scaled from 128 × 128 to `size`.
    static void draw(QPainter& painter, Kind kind, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The widget's picture, shadow included, at its fixed size: drawn once
    // per kind, for the shadow's blur is the costly part and the page builds
    // its cards anew on every change of what they show.
    [[nodiscard]] static QImage picture(Kind kind);
    [[nodiscard]] static QImage render(Kind kind);

    Kind m_kind;
    QImage m_picture;
};

} // namespace velmora
