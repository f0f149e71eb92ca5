/*
 * Shows how many items are selected and how many bytes they hold, as two captioned columns over a
 * rounded ground painted behind them. The constructor builds both figure labels empty and lets
 * setSelection() fill them, so first and later figures are formatted by the same code. The text
 * getters read back what the labels show, not the raw numbers.
 */
#include "Controls/SelectionSummary.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/TextLabel.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 26); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::cardStroke()); }
};

} // namespace

SelectionSummary::SelectionSummary(std::int64_t count, std::int64_t bytes, QWidget* parent) : QWidget(parent) {
    const QFont figure = systemFont(15, QFont::DemiBold);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(12);

    auto* countColumn = new QVBoxLayout;
    countColumn->setSpacing(0);
    countColumn->addWidget(textLabel(tr("Vybráno"), captionFont(), Theme::textSecondary(), this));
    m_count = textLabel(QString(), figure, Theme::text(), this);
    countColumn->addWidget(m_count);
    row->addLayout(countColumn);

    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);

    auto* bytesColumn = new QVBoxLayout;
    bytesColumn->setSpacing(0);
    bytesColumn->addWidget(textLabel(tr("K uvolnění"), captionFont(), Theme::textSecondary(), this));
    m_bytes = textLabel(QString(), figure, Theme::accent(), this);
    bytesColumn->addWidget(m_bytes);
    row->addLayout(bytesColumn);

    // The layout holds the widget at its size hint and follows that hint when it changes, so a
    // count going from 9 to 1000 widens the box instead of being clipped.
    row->setSizeConstraint(QLayout::SetFixedSize);
    setSelection(count, bytes);
}

void SelectionSummary::setSelection(std::int64_t count, std::int64_t bytes) {
    m_count->setText(QLocale().toString(static_cast<qlonglong>(count)));
    m_bytes->setText(byteText(bytes));
}

QString SelectionSummary::countText() const { return m_count->text(); }
QString SelectionSummary::bytesText() const { return m_bytes->text(); }

void SelectionSummary::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::well());
    painter.drawRoundedRect(rect(), 10, 10);
    painter.setPen(QPen(Theme::cardStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel pen on a row of pixels; on the edge itself the line
    // would blur over two. The radius shrinks by the same half, 10 to 9.5, to stay parallel to the
    // fill.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
}

} // namespace velmora
