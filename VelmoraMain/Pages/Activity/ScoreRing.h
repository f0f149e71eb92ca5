// ScoreRing.h: the order score as a ring, 154 × 154 pixels.
//
// A full circle stroked 14 wide in Theme::track and over it, from 12
// o'clock clockwise, the arc of score ÷ 100 in the accent colour with round
// caps. In the centre the score (or "–" without one) at 48 pixels, thin,
// and "skóre pořádku" under it.
#pragma once

#include <QWidget>

#include <optional>

namespace velmora {

class ScoreRing : public QWidget {
    Q_OBJECT
public:
    explicit ScoreRing(QWidget* parent = nullptr);

    void setScore(std::optional<int> score);
    [[nodiscard]] std::optional<int> score() const { return m_score; }
    [[nodiscard]] QString centreText() const;

    [[nodiscard]] QSize sizeHint() const override { return {154, 154}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> m_score;
};

} // namespace velmora
