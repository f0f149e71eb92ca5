// PrimaryButton.h: the app's two text button looks, PrimaryButton and PillButton.
//
// PrimaryButton: the label in the body font, semibold, in Theme::ink on
// Theme::accent, padded 14 × 6, radius 8. PillButton: the label at 13
// pixels, semibold, in Theme::accent on Theme::well, padded 16 × 8, radius 8.
// Both are drawn at opacity 0.4 when disabled, pressed or not; pressed they
// dim to 0.75 (primary) or 0.7 (pill). A button given a symbol shows it
// before the label, in the label's colour and as tall as its line.
#pragma once

#include <QAbstractButton>

#include <string_view>

namespace velmora {

class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor label;
        QColor fill;
        QMargins padding;
        double pressedOpacity;
    };

    TextButton(const QString& text, Look look, QWidget* parent);

    void setSymbol(std::string_view symbol);
    [[nodiscard]] std::string_view symbol() const { return m_symbol; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // What paintEvent uses; 0.4 whenever the button is disabled.
    [[nodiscard]] double drawnOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int symbolWidth() const;

    Look m_look;
    std::string_view m_symbol;
};

class PrimaryButton : public TextButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text, QWidget* parent = nullptr);
};

class PillButton : public TextButton {
    Q_OBJECT
public:
    explicit PillButton(const QString& text, QWidget* parent = nullptr);
};

} // namespace velmora
