// SymbolButton.h: an icon-only control of the disk pages.
//
// SymbolButton is a borderless square button drawing one symbol, clickable
// over the whole square, its title as tooltip and accessible name; disabled
// it draws at 0.4. Tab reaches it, a click does not focus it, and while it
// has the keys it draws a ring in the accent colour: Space presses it, and
// it never does so without showing it.
#pragma once

#include <QAbstractButton>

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

} // namespace velmora
