// Sidebar.h: the left column of the window, the fifteen pages in four groups.
//
// A click on a row, or the up and down arrow keys while the panel has focus,
// select a page by writing Model::section; that is the only thing the
// sidebar writes. The arrows follow order() across the groups and stop at
// both ends (no wrap-around); left and right do nothing. Selection and badges
// are read from the model whenever a field they show changes; the sidebar
// keeps no state of its own.
#pragma once

#include "Model/Section.h"

#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

namespace velmora {

class Model;
class SidebarRow;

struct SidebarGroup {
    std::optional<QString> heading;
    std::vector<Section> sections;
};

class Sidebar : public QWidget {
    Q_OBJECT
public:
    enum class Move { up, down, left, right };

    explicit Sidebar(Model& model, QWidget* parent = nullptr);

    // (heading, sections) in display order; the first group has no heading.
    static const std::vector<SidebarGroup>& groups();
    // The sections of groups() one after another.
    static const std::vector<Section>& order();

    void move(Move direction);

    // For tests and screenshots: the row of a section and what it shows.
    [[nodiscard]] SidebarRow* row(Section section) const;
    [[nodiscard]] std::optional<QString> shownBadge(Section section) const;
    [[nodiscard]] bool shownSelected(Section section) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    Model& m_model;
    QScrollArea* m_scroll;
    std::vector<SidebarRow*> m_rows;  // indexed by Section
};

} // namespace velmora
