// ValueLine.h: a large figure and its unit on one line that shrinks to fit.
//
// The number and the unit (either may be empty) sit on one baseline, 4
// pixels apart, centred. When the line is narrower than the two need at
// their own sizes, both fonts shrink together, down to kSmallest of their
// size; below that the line keeps that size and is clipped. The labels are
// named "number" and "unit" and show their texts as plain text.
#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class ValueLine : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSmallest = 0.6;

    ValueLine(const QString& number, const QFont& numberFont, const QColor& numberColor, const QString& unit,
              const QFont& unitFont, const QColor& unitColor, QWidget* parent = nullptr);

    // The factor the fonts are drawn at now, kSmallest to 1.
    [[nodiscard]] double scale() const { return m_scale; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int naturalWidth() const;
    void applyScale(double scale);

    QLabel* m_number;
    QLabel* m_unit;
    QFont m_numberFont;
    QFont m_unitFont;
    double m_scale = 1;
};

} // namespace velmora
