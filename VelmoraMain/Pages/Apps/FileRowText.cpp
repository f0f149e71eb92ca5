/*
 * Keeps a path on one line by cutting its middle to the label's current width at every resize.
 */
#include "Pages/Apps/FileRowText.h"

namespace velmora {

PathLabel::PathLabel(const QString& text, const QString& fullPath, QWidget* parent)
    : QLabel(text, parent), m_text(text) {
    setTextFormat(Qt::PlainText);
    setToolTip(fullPath);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize PathLabel::minimumSizeHint() const { return {40, QLabel::minimumSizeHint().height()}; }

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Cuts m_text rather than the text now shown, so a widened label gets its characters back.
    setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
}

} // namespace velmora
