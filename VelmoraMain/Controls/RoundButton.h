// RoundButton.h: the large round call-to-action button of the smart-scan page.
//
// An 84-pixel circle (white at 0.14, a 3-pixel accent ring inside its edge)
// holding the title at 15 pixels, semibold, on one line, shrunk down to 0.7
// of its size to fit 70 pixels. Behind it a halo: an accent glow between
// radius 41 and 75 of a 150-pixel circle and a faint white disc. While the
// button is enabled and not still, the halo breathes: phase p goes 0 → 1 → 0
// with an ease-in-out of 1.3 s each way; at phase p the glow ends at radius
// 60 + 8p and the disc is 96 + 12p wide at opacity 0.07 − 0.04p. Still or
// disabled, it rests at phase 0. Only the circle takes clicks; a disabled
// button does nothing and is drawn at 0.4. Reached by the keyboard, it wears
// a white ring just outside its own.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace velmora {

class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RoundButton(const QString& title, QWidget* parent = nullptr);

    // The number of steps between the resting and the widest halo.
    static constexpr int kPhaseSteps = 16;

    // The stand-in for the desktop's reduce-motion setting.
    void setStill(bool still);
    [[nodiscard]] bool breathing() const;
    // The halo's phase as drawn, 0 to 1 in kPhaseSteps steps.
    [[nodiscard]] double phase() const { return static_cast<double>(m_step) / kPhaseSteps; }
    // The title's pixel size after shrinking to fit.
    [[nodiscard]] double titlePixelSize() const;

    [[nodiscard]] QSize sizeHint() const override { return {150, 150}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateAnimation();
    void tick();
    void scheduleNextStep(qint64 now);
    void paintPicture(QPainter& painter, double phase) const;
    void forgetPictures();

    QTimer m_ticks;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;  // watched for being minimised
    bool m_still = false;
    int m_step = 0;
    std::vector<QPixmap> m_pictures;  // by step; null until first drawn
    QString m_picturedTitle;          // the title the pictures show
};

} // namespace velmora
