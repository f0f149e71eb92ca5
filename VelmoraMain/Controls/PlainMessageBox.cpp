#include "Controls/PlainMessageBox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace velmora {

void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informativeText);
    // The box makes its message label on the first informative text and gives
    // it the automatic format, whatever setTextFormat() said before.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

void fitMessageWidth(QMessageBox& box) {
    auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!message) return;
    // QMessageBox is as wide as its title and wraps the message to that
    // width, often under 300 px; and a message that asks for more than the
    // box allows itself on its screen (the screen's width up to 1024 px,
    // else 480 px less, at most 1000) is broken anywhere, inside words. The
    // message asks for its longest line, at least a narrow column and at
    // most a reading width that stays inside that limit with the box's
    // margins.
    constexpr int kNarrowest = 360;
    constexpr int kReadingWidth = 680;
    constexpr int kMargins = 120;
    const int screen = box.screen() ? box.screen()->availableGeometry().width() : 1024;
    const int boxLimit = screen <= 1024 ? screen : std::min(screen - 480, 1000);
    const int widest = std::max(0, std::min(kReadingWidth, boxLimit - kMargins));
    const QFontMetrics metrics(message->font());
    int longest = 0;
    for (const QString& line : message->text().split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int width = std::clamp(longest, std::min(kNarrowest, widest), widest);
    if (message->minimumWidth() == width) return;
    message->setMinimumWidth(width);
    // The box sizes itself again on a new message, not on a new minimum.
    box.setInformativeText(message->text());
}

} // namespace velmora
