// ElidedLabel.h: one line of text cut in the middle ("…") when it does not fit.
//
// The full text stays available through text(); the widget never asks for
// more width than it is given, so long paths cannot widen a row.
#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);

    void setText(QString text);
    void setColor(QColor color);
    [[nodiscard]] const QString& text() const { return m_text; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace velmora
