#include "Pages/Apps/FileRowText.h"

namespace velmora {

QString homeRelative(const std::string& path, const std::string& home) {
    QString text = QString::fromStdString(path);
    if (!home.empty()) text.replace(QString::fromStdString(home), QStringLiteral("~"));
    return text;
}

PathLabel::PathLabel(const QString& text, const QString& fullPath, QWidget* parent)
    : QLabel(text, parent), m_text(text) {
    setTextFormat(Qt::PlainText);
    setToolTip(fullPath);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize PathLabel::minimumSizeHint() const { return {40, QLabel::minimumSizeHint().height()}; }

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
}

} // namespace velmora
