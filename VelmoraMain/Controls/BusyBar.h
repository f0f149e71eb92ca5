// BusyBar.h: the small bar that says work is under way, how long unknown.
//
// A capsule track of Theme::track with an accent block a third of its width
// that steps across it and back. It moves six frames a second, not with the
// display: the work it stands beside (a plan of 50,000 findings, a scan)
// needs the cores more than the bar needs a smooth glide, and each frame
// repaints the bar's own rectangle and nothing else of the window. It moves
// only while shown; its size is the page's to set.
#pragma once

#include <QTimer>
#include <QWidget>

namespace velmora {

class BusyBar : public QWidget {
    Q_OBJECT
public:
    explicit BusyBar(QWidget* parent = nullptr);

    static constexpr int kFramesPerSecond = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_frames;
    int m_frame = 0;
};

} // namespace velmora
