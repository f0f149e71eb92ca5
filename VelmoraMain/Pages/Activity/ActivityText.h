// ActivityText.h: the labels the activity pages build their rows from.
//
// SymbolLine is a label with a symbol before it, both in one colour, as the
// pages' status lines and row states show them.
#pragma once

#include "Controls/TextLabel.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <string>

namespace velmora {

class SymbolLine : public QWidget {
    Q_OBJECT
public:
    // An empty text draws the symbol alone.
    SymbolLine(std::string symbol, const QString& text, const QFont& font, QColor color, QWidget* parent);

    [[nodiscard]] const std::string& symbol() const { return m_symbol; }
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    QColor m_color;
    int m_box;
    QLabel* m_text;
};

} // namespace velmora
