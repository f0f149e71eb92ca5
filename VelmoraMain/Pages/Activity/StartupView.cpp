/*
 * Lists what starts by itself and lets the user switch the items that allow it. The rows hold no
 * state of their own: refresh() throws them away and builds them again from the model whenever its
 * startup items or the switches under way change. A row's buttons call the model, and the outcome
 * comes back through Model::changed. Showing the page asks the model to load the items again.
 */
#include "Pages/Activity/StartupView.h"

#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Model/Model.h"
#include "Pages/Activity/ActivityText.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace velmora {

namespace {

QString scopeTitle(StartupItem::Scope scope) { return QString::fromStdString(std::string(title(scope))); }

// Disabled is tested first, so an item that is switched off but still running reads as switched
// off.
QString statusText(const StartupItem& item) {
    const QString explanation = QString::fromStdString(item.explanation());
    if (item.disabled) return StartupView::tr("Vypnuto.") + u' ' + explanation;
    if (item.running) return StartupView::tr("Právě běží.") + u' ' + explanation;
    return explanation;
}

QWidget* itemRow(Model& model, const StartupItem& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromStdString(item.path));
    row->setToolTip(QString::fromStdString(item.path));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);

    // The order of the tests ranks the states: a missing program shows the warning triangle even
    // when the item is also disabled, and the play symbol is what remains for an item that is
    // neither. It marks an enabled item, not a running one; that is told by the status text.
    const auto [symbol, color] = item.programMissing ? std::pair{"exclamationmark.triangle", Theme::warning()}
                                 : item.disabled     ? std::pair{"pause.circle", Theme::textSecondary()}
                                                     : std::pair{"play.circle", Theme::success()};
    auto* state = new SymbolLine(symbol, QString(), systemFont(18), color, row);
    state->setObjectName(QStringLiteral("state"));
    line->addWidget(state, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(textLabel(QString::fromStdString(item.label), bodyFont(), Theme::text(), row));
    QLabel* status = textLabel(statusText(item), captionFont(), Theme::textSecondary(), row);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    column->addWidget(status);
    // Cut in the middle at 460 pixels, a long program path keeps its beginning and its file name;
    // the full path of the item itself is in the row's tooltip.
    const QFont programFont = systemFont(10);
    QLabel* program = textLabel(
        QFontMetrics(programFont).elidedText(QString::fromStdString(item.program), Qt::ElideMiddle, 460),
        programFont, Theme::textTertiary(), row);
    column->addWidget(program);
    line->addLayout(column, 1);

    auto* reveal = new QPushButton(StartupView::tr("Ve Finderu"), row);
    // The path is copied into the handler, because `item` refers to an element of the model's
    // list, which a reload may replace while the row still exists.
    QObject::connect(reveal, &QPushButton::clicked, row, [&model, path = item.path] { model.workspace().reveal(path); });
    line->addWidget(reveal);
    if (!item.canToggle()) return row;
    // Looked up before the item's own state, since that state may still be the old one. The mapped
    // value is the direction: true while switching on, false while switching off.
    if (const auto switching = model.startupSwitching().find(item.path); switching != model.startupSwitching().end()) {
        // The switch under way has the last word; a second one could only contradict it.
        auto* busy =
            new QPushButton(switching->second ? StartupView::tr("Zapíná se…") : StartupView::tr("Vypíná se…"), row);
        busy->setObjectName(QStringLiteral("switch"));
        busy->setEnabled(false);
        line->addWidget(busy);
    } else if (item.disabled) {
        auto* on = new QPushButton(StartupView::tr("Zapnout"), row);
        on->setObjectName(QStringLiteral("switch"));
        QObject::connect(on, &QPushButton::clicked, row, [&model, item] { model.setStartup(item, true); });
        line->addWidget(on);
    } else {
        auto* off = new QPushButton(StartupView::tr("Vypnout…"), row);
        off->setObjectName(QStringLiteral("switch"));
        // The item is handed over before the confirmation is raised, so whatever reacts to the
        // confirmation already finds which item it concerns.
        QObject::connect(off, &QPushButton::clicked, row, [&model, item] {
            model.setDisabling(item);
            model.setConfirmDisable(true);
        });
        line->addWidget(off);
    }
    return row;
}

} // namespace

// m_rowLayout is built on m_rows, which works because m_rows is declared first in the class;
// swapping the two members would pass an uninitialised pointer. m_rows has no parent until the
// scroll area takes it over.
StartupView::StartupView(Model& model, QWidget* parent)
    : Page(tr("Spouštěné položky"), parent), m_model(model), m_rows(new QWidget), m_rowLayout(new QVBoxLayout(m_rows)) {
    QLabel* intro = textLabel(tr("Co se spouští samo. Vypnout jdou tvoje položky, vždy vratně: soubor zůstane a můžeš "
                                 "ho zase zapnout. Systémové jsou jen přehled."),
                              bodyFont(), Theme::text(), this);
    intro->setWordWrap(true);
    addContent(intro);

    auto* buttons = new QHBoxLayout;
    auto* reload = new QPushButton(tr("Načíst znovu"), this);
    connect(reload, &QPushButton::clicked, this, [this] { m_model.loadStartup(); });
    buttons->addWidget(reload);
    auto* settings = new QPushButton(tr("Položky při přihlášení v Nastavení"), this);
    // This desktop has no Login Items settings: the user's agents folder is where they are kept.
    connect(settings, &QPushButton::clicked, this, [this] {
        const std::string folder = m_model.startupStore().agentsDir;
        // Both banners are cleared before the attempt, so a success leaves no earlier error
        // standing and a failure shows its own text alone.
        m_model.setError(std::nullopt);
        m_model.setMessage(std::nullopt);
        if (!m_model.workspace().openFolder(folder))
            m_model.setError(tr("Otevřít nejde: tahle plocha nemá program, který by ukázal složku %1.")
                                 .arg(QString::fromStdString(folder)));
    });
    buttons->addWidget(settings);
    buttons->addStretch(1);
    addContent(buttons);
    addContent(new Notices(model, this));

    auto* list = new Card(4, this);
    auto* scroll = new QScrollArea(list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list shows the card through it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    m_rows->setAutoFillBackground(false);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    list->body()->addWidget(scroll);
    addContent(list, 1);

    // Other model fields do not touch the rows; rebuilding for them would replace the buttons
    // under the user's hands for nothing.
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::startup || field == Model::Field::startupSwitching) refresh();
    });
    refresh();
}

void StartupView::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    m_model.loadStartup();
}

void StartupView::refresh() {
    // leave() has to come before the old rows go and arrive() after the new ones are in the
    // layout, since the control holding the keys is replaced in between. The second argument of
    // arrive() is false while any switch is under way, not just the one in the focused row.
    m_keys.leave(*this);
    dropLater(*m_rowLayout);
    for (StartupItem::Scope scope : {StartupItem::Scope::user, StartupItem::Scope::systemAgent,
                                     StartupItem::Scope::daemon}) {
        QLabel* heading = textLabel(scopeTitle(scope), bodyFont(QFont::DemiBold), Theme::textSecondary(), m_rows);
        heading->setObjectName(QStringLiteral("heading"));
        heading->setContentsMargins(10, 8, 10, 2);
        m_rowLayout->addWidget(heading);
        // The whole list is walked once per scope, which keeps the model's order within a section.
        // A scope added to StartupItem gets no rows until it is named in the loop above.
        for (const StartupItem& item : m_model.startup())
            if (item.scope == scope) m_rowLayout->addWidget(itemRow(m_model, item, m_rows));
    }
    // The stretch takes the spare height, so a short list stays at the top.
    m_rowLayout->addStretch(1);
    showNow(*m_rowLayout);
    m_keys.arrive(*this, m_model.startupSwitching().empty());
}

} // namespace velmora
