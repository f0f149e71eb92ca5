/*
 * Escapes tool tip text that Qt would take for markup, and only that.
 */
#include "Controls/PlainToolTip.h"

#include <QTextDocument>

namespace velmora {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace velmora
