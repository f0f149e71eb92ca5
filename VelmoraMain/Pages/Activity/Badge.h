// Badge.h: one earned or not yet earned badge of the overview.
//
// A 54-pixel circle filled with the badge's gradient when lit (white at
// 10 % when not), a glossy rim and a shadow when lit, the symbol over it in
// white (white at 40 % unlit), and the title under it at 12 pixels, at most
// three lines. Accessibility reads "Získaný" or "Zatím ne" as its value.
#pragma once

#include "Theme/Theme.h"

#include <QWidget>

#include <string>

class QLabel;

namespace velmora {

class Badge : public QWidget {
    Q_OBJECT
public:
    Badge(const QString& title, std::string symbol, Gradient colors, bool lit, QWidget* parent = nullptr);

    [[nodiscard]] bool lit() const { return m_lit; }
    [[nodiscard]] QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    Gradient m_colors;
    bool m_lit;
    QLabel* m_title;
};

} // namespace velmora
