#include "Pages/Cleaning/Labels.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QLabel>

namespace velmora {

QLabel* bytesLabel(std::int64_t bytes, QWidget* parent) {
    // The app's font (DejaVu Sans) draws every digit at one width already.
    auto* label = textLabel(byteText(bytes), bodyFont(), Theme::text(), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* sectionHeader(const QString& text, QWidget* parent) {
    return textLabel(text, bodyFont(QFont::DemiBold), Theme::textSecondary(), parent);
}

} // namespace velmora
