// SymbolNote.h: a note led by a symbol, both in one colour.
//
// The applications page says why an application cannot be uninstalled and
// which system parts stay with it this way, the leftovers page why it offers
// nothing. The text is plain and breaks only at its line feeds, or also
// between words once wrapped; the symbol sits at the height of its first line.
#pragma once

#include <QColor>
#include <QWidget>

#include <string_view>

class QLabel;

namespace velmora {

class SymbolNote : public QWidget {
    Q_OBJECT
public:
    SymbolNote(std::string_view symbol, QColor color, const QFont& font, QWidget* parent = nullptr);

    void setText(const QString& text);
    // Long lines break between words rather than being cut at the edge.
    void setWordWrap(bool on);
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string_view m_symbol;
    QColor m_color;
    QLabel* m_text;
};

} // namespace velmora
