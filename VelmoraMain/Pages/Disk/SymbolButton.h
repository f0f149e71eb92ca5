// SymbolButton.h: icon-only controls of the disk pages' rows.
//
// SymbolButton is a borderless square button drawing one symbol, clickable
// over the whole square, its title as tooltip and accessible name; disabled
// it draws at 0.4. SymbolMark draws a symbol that takes no clicks (the lock
// of a row the path guard refuses), with a tooltip saying why.
#pragma once

#include <QAbstractButton>
#include <QColor>

#include <string>

namespace velmora {

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(std::string symbol, const QString& title, int side, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    int m_side;
};

class SymbolMark : public QWidget {
    Q_OBJECT
public:
    SymbolMark(std::string symbol, QColor color, const QString& tip, QSize size, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    QColor m_color;
    QSize m_size;
};

} // namespace velmora
