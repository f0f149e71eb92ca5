#include "Controls/TextLabel.h"

namespace velmora {

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    // Inside a list the label draws with the Text role, which contrasts with the view's Base.
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    return label;
}

} // namespace velmora
