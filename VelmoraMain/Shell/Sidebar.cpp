/*
 * Builds the grouped list of sections and keeps it in step with the model. Clicks and arrow keys
 * only call setSection(); the rows change when the model reports the change and refresh() runs.
 * The widget itself holds the keyboard focus, not the scroll area. groups() is the one source for
 * the layout, and order() flattens it, so arrow keys follow the order on screen.
 */
#include "Shell/Sidebar.h"

#include "Controls/Fonts.h"
#include "Model/Model.h"
#include "Shell/SidebarBadge.h"
#include "Shell/SidebarRow.h"
#include "Theme/Theme.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kPanelWidth = 248;
constexpr int kOuterPadding = 10;
// The desktop's own title bar and the menu bar stay above the content, so
// the panel needs no room for window buttons at its top, and its rows sit a
// little closer than on a window without a menu bar: every row stays in view
// down to the window's smallest height.
constexpr int kRowSpacing = 1;

// Tells which model fields call for a refresh of the badges. A field that sidebarBadge() reads but
// that is missing here would leave an old badge standing until some other change refreshes the
// rows.
bool showsBadge(Model::Field field) {
    using F = Model::Field;
    switch (field) {
    case F::scanned:
    case F::findings:
    case F::installed:
    case F::updates:
    case F::orphans:
    case F::unidentifiedApps:
    case F::duplicates:
    case F::storage:
    case F::startup:
    case F::exclusions:
    case F::exclusionsDamage: return true;
    default: return false;
    }
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(12, QFont::DemiBold));
    label->setContentsMargins(10, 8, 10, 3);
    label->setAccessibleDescription(QStringLiteral("header"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textTertiary());
    label->setPalette(palette);
    return label;
}

} // namespace

// The list is built on the first call and kept, so the headings stay in the language whose
// translator was installed by then. A group without a heading, like the first, adds only its rows.
const std::vector<SidebarGroup>& Sidebar::groups() {
    static const std::vector<SidebarGroup> kGroups{
        {std::nullopt, {Section::smart}},
        {QCoreApplication::translate("Sidebar", "Úklid"),
         {Section::clean, Section::orphans, Section::apps, Section::updates, Section::duplicates, Section::storage,
          Section::system}},
        {QCoreApplication::translate("Sidebar", "Výkon"), {Section::overview, Section::monitor, Section::startup}},
        {QCoreApplication::translate("Sidebar", "Bezpečí"),
         {Section::protection, Section::test, Section::exclusions, Section::history}},
    };
    return kGroups;
}

const std::vector<Section>& Sidebar::order() {
    static const std::vector<Section> kOrder = [] {
        std::vector<Section> all;
        for (const SidebarGroup& group : groups()) all.insert(all.end(), group.sections.begin(), group.sections.end());
        return all;
    }();
    return kOrder;
}

// m_rows has one slot per section, indexed by the enum value. refresh() dereferences each slot, so
// each section must appear in groups(), and the values must run from 0 without gaps.
Sidebar::Sidebar(Model& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_scroll(new QScrollArea(this)), m_rows(kAllSections.size()) {
    setFocusPolicy(Qt::StrongFocus);
    // The fixed width is the panel plus the padding on both sides: 248 + 2 * 10 = 268.
    setFixedWidth(kPanelWidth + 2 * kOuterPadding);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(kRowSpacing);
    for (const SidebarGroup& group : groups()) {
        if (group.heading) rows->addWidget(heading(*group.heading, column));
        for (Section section : group.sections) {
            auto* row = new SidebarRow(section, column);
            connect(row, &QAbstractButton::clicked, this, [this, section] {
                setFocus();  // so the arrow keys go on from the clicked row
                // The clicked row is not marked here; refresh() does that once the model reports
                // the new section.
                m_model.setSection(section);
            });
            m_rows[static_cast<std::size_t>(section)] = row;
            rows->addWidget(row);
        }
    }
    rows->addStretch(1);

    QScrollArea* scroll = m_scroll;
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the scroll area could take the focus and use the arrow keys for scrolling, so
    // they would not reach keyPressEvent().
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // This must come after setWidget(), which turns the automatic background on; with it the
    // column would cover the panel drawn in paintEvent().
    column->setAutoFillBackground(false);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(kOuterPadding, kOuterPadding, kOuterPadding, kOuterPadding);
    panel->addWidget(scroll);

    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::section || showsBadge(field)) refresh();
    });
    // The connection reports only later changes, so the first selection and badges are set here.
    refresh();
}

// Sets the selection and badge of every row again from the model, so it can run after any change.
// An absent section counts as the smart one.
void Sidebar::refresh() {
    const Section selected = m_model.section().value_or(Section::smart);
    for (SidebarRow* row : m_rows) {
        row->setSelected(row->section() == selected);
        row->setBadge(sidebarBadge(m_model, row->section()));
    }
    // A short window scrolls the list; the arrow keys keep the selection in view.
    m_scroll->ensureWidgetVisible(row(selected), 0, 0);
}

// Steps through order() and stops at both ends without wrapping. From clean at index 1, up gives
// smart at 0 and down gives orphans at 2; from history, the last of 15 at index 14, down fails 14
// + 1 < 15 and nothing changes.
void Sidebar::move(Move direction) {
    const std::vector<Section>& all = order();
    const Section selected = m_model.section().value_or(Section::smart);
    const auto at = static_cast<std::size_t>(std::ranges::find(all, selected) - all.begin());
    if (direction == Move::up && at > 0) m_model.setSection(all[at - 1]);
    if (direction == Move::down && at + 1 < all.size()) m_model.setSection(all[at + 1]);
}

void Sidebar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up: move(Move::up); break;
    case Qt::Key_Down: move(Move::down); break;
    // Left and right match neither test in move(), so they change nothing, yet the event is
    // accepted and goes no further.
    case Qt::Key_Left: move(Move::left); break;
    case Qt::Key_Right: move(Move::right); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

SidebarRow* Sidebar::row(Section section) const { return m_rows[static_cast<std::size_t>(section)]; }

std::optional<QString> Sidebar::shownBadge(Section section) const { return row(section)->badge(); }

bool Sidebar::shownSelected(Section section) const { return row(section)->selected(); }

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset equals the layout's margins, so the drawn panel lies exactly behind the scroll
    // area.
    const QRectF panel = QRectF(rect()).adjusted(kOuterPadding, kOuterPadding, -kOuterPadding, -kOuterPadding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::sidebarFill());
    painter.drawRoundedRect(panel, 12, 12);
    painter.setPen(QPen(Theme::sidebarStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so moving the path in by 0.5 keeps the line inside the
    // fill; the radius shrinks with it, from 12 to 11.5.
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

} // namespace velmora
