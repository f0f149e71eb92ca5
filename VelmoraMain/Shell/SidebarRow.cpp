/*
 * Paints one row by hand from three things it stores: the section, which fixes title, symbol and
 * colours, the selected flag and the badge. The setters only store a value and request a repaint,
 * and only when it differs. paintEvent() works from the back to the front, and lays out the badge
 * before the title because the capsule's width decides how much room the title has left.
 */
#include "Shell/SidebarRow.h"

#include "Controls/Fonts.h"
#include "Controls/GlossyIcon.h"
#include "Theme/SectionColors.h"
#include "Theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

constexpr double kIcon = 24;
constexpr double kGap = 10;
// Close enough that all fifteen rows fit below the menu bar at the smallest window height.
const QMarginsF kPadding(8, 4, 8, 4);

QFont titleFont() { return systemFont(14); }
QFont badgeFont() { return systemFont(11); }

} // namespace

SidebarRow::SidebarRow(Section section, QWidget* parent) : QAbstractButton(parent), m_section(section) {
    setText(title(section));
    // A click must not move the keyboard focus into the row, since the arrow keys are handled by
    // the sidebar panel and not here.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void SidebarRow::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

void SidebarRow::setBadge(std::optional<QString> badge) {
    if (badge == m_badge) return;
    m_badge = std::move(badge);
    update();
}

QSize SidebarRow::sizeHint() const {
    // The taller of icon and title sets the height. With a title font no taller than the icon that
    // is 24 + 4 + 4 = 32; a taller font with a fractional height is rounded up so the text is not
    // clipped.
    const double line = std::max(kIcon, QFontMetricsF(titleFont()).height());
    return QSize(232, static_cast<int>(std::ceil(line + kPadding.top() + kPadding.bottom())));
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::selection());
        painter.drawRoundedRect(area, 9, 9);
    }
    const QRectF line = area.marginsRemoved(kPadding);
    // Centred on the line, then lifted by 0.75. In a row 32 high the line runs from 4 to 28 with
    // its centre at 16, so the icon starts at 3.25.
    const QRectF icon(line.left(), line.center().y() - kIcon / 2 - 0.75, kIcon, kIcon);
    GlossyIcon::paint(painter, icon, symbol(m_section), sectionColors(m_section));

    double right = line.right();
    if (m_badge) {
        const QFont font = badgeFont();
        const QFontMetricsF metrics(font);
        // Leaves 7 on either side of the text and 2 above and below it; the corner radius of half
        // the height then turns the ends into half circles.
        const QSizeF capsule(metrics.horizontalAdvance(*m_badge) + 14, metrics.height() + 4);
        const QRectF badgeRect(line.right() - capsule.width(), line.center().y() - capsule.height() / 2,
                               capsule.width(), capsule.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::badgeFill());
        painter.drawRoundedRect(badgeRect, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(font);
        painter.setPen(Theme::textSecondary());
        painter.drawText(badgeRect, Qt::AlignCenter | Qt::TextSingleLine, *m_badge);
        // The title must now stop a gap short of the capsule; without a badge it may run to the
        // padding.
        right = badgeRect.left() - kGap;
    }

    // The title shrinks to 0.8 of its size before it is cut.
    QFont font = titleFont();
    // In a very narrow row the subtraction can go below zero, so the width is held at 0.
    const QRectF titleRect(icon.right() + kGap, line.top(), std::max(0.0, right - icon.right() - kGap), line.height());
    const double natural = QFontMetricsF(font).horizontalAdvance(text());
    // For a title 200 wide in a space of 170 the factor is 0.85, and 14 * 0.85 = 11.9 is cut to
    // 11. The lowest factor, 0.8, gives 11.2 and so 11 as well.
    if (natural > titleRect.width() && natural > 0)
        font.setPixelSize(std::max(11, static_cast<int>(14 * std::max(0.8, titleRect.width() / natural))));
    painter.setFont(font);
    painter.setPen(Theme::text());
    // Measured again with the font as it now is, so the ellipsis appears only when the shrunken
    // title still does not fit.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace velmora
