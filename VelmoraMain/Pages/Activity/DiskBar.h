// DiskBar.h: the overview's bar of the used disk space, 18 pixels high.
//
// A capsule track of Theme::track; over it each part as a plain rectangle of
// its colour, side by side from the left, bytes × width ÷ scale wide, all
// clipped to the capsule. What the parts leave is the free space.
#pragma once

#include "Pages/Activity/DiskParts.h"

#include <QWidget>

namespace velmora {

class DiskBar : public QWidget {
    Q_OBJECT
public:
    explicit DiskBar(QWidget* parent = nullptr);

    void setParts(std::vector<DiskPart> parts, std::int64_t scale);
    // The drawn width of each part at the bar's current width.
    [[nodiscard]] std::vector<double> partWidths() const;

    [[nodiscard]] QSize sizeHint() const override { return {400, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DiskPart> m_parts;
    std::int64_t m_scale = 1;
};

} // namespace velmora
