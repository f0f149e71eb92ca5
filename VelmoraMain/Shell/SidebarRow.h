// SidebarRow.h: one page's row in the sidebar: its glossy icon, its title
// and, when the page has one, a badge on a capsule at the right edge. The
// selected row sits on a Theme::selection rounded rectangle.
#pragma once

#include "Model/Section.h"

#include <QAbstractButton>

#include <optional>

namespace velmora {

class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarRow(Section section, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool selected() const { return m_selected; }
    void setBadge(std::optional<QString> badge);
    [[nodiscard]] const std::optional<QString>& badge() const { return m_badge; }
    [[nodiscard]] Section section() const { return m_section; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Section m_section;
    bool m_selected = false;
    std::optional<QString> m_badge;
};

} // namespace velmora
