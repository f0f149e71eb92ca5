// SelectionSummary.h: the selection total in the toolbars of the cleaning
// and duplicates pages.
//
// "Vybráno" over the count (grouped as the locale groups digits), a divider,
// "K uvolnění" over byteText() of the bytes in the accent colour; on
// Theme::well with a 1-pixel Theme::cardStroke border, radius 10. It always
// takes its ideal size: it never stretches or cuts a figure.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

namespace velmora {

class SelectionSummary : public QWidget {
    Q_OBJECT
public:
    SelectionSummary(std::int64_t count, std::int64_t bytes, QWidget* parent = nullptr);

    void setSelection(std::int64_t count, std::int64_t bytes);
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString bytesText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_count;
    QLabel* m_bytes;
};

} // namespace velmora
