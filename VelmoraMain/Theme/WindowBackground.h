// WindowBackground.h: the backdrop behind the whole window content.
//
// The backdrop gradient runs from the top-left to the bottom-right corner; a
// radial glow sits over it at 72 % across and 30 % down, reaching half the
// width (never less than 1). It holds whatever layout its owner gives it.
// The backdrop is drawn once per size and then copied: a gradient fill spreads
// over the GUI's worker threads, waking them all for each small repaint above
// it (the round button breathes at rest).
#pragma once

#include <QPixmap>
#include <QWidget>

namespace velmora {

class WindowBackground : public QWidget {
    Q_OBJECT
public:
    explicit WindowBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBackdrop(QPainter& painter) const;

    QPixmap m_picture;
};

} // namespace velmora
