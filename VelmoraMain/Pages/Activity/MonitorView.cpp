/*
 * Builds the monitor page and keeps it in step with the model. A refresh loop, running while the
 * page is shown, asks the model for new samples; the model announces changed fields, and the page
 * answers by rebuilding its tiles or its process rows from scratch. Neither rebuild reads anything
 * from the old widgets, so the model and the picker's choice in `m_byMemory` are the whole state
 * behind them. Quitting an application is not done here: a row's button just writes the request
 * into the model.
 */
#include "Pages/Activity/MonitorView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/PlainToolTip.h"
#include "Model/Model.h"
#include "Pages/Activity/ActivityText.h"
#include "Pages/Activity/MonitorRows.h"
#include "Pages/Activity/RefreshLoop.h"
#include "Platform/CurrentUser.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

QWidget* tile(const QString& title, const QString& value, const QColor& color, QWidget* parent) {
    auto* tile = new QWidget(parent);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(textLabel(title, captionFont(), Theme::textSecondary(), tile));
    QLabel* shown = textLabel(value, systemFont(20, QFont::Bold), color, tile);
    shown->setObjectName(QStringLiteral("value"));
    column->addWidget(shown);
    return tile;
}

// Builds one line of the list: name, processor share, memory and the quit button or its
// placeholder. The fixed widths of the last three make columns out of rows that are laid out
// independently of each other.
QWidget* processRow(Model& model, const ProcessUsage& process, const std::vector<RunningApplication>& applications,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    // The keys follow the process's row as the list is built anew.
    row->setObjectName(QString::number(process.pid));
    row->setToolTip(plainToolTip(QString::fromStdString(process.path)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 4, 10, 4);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* name = textLabel(processTitle(process, applications), bodyFont(), Theme::text(), row);
    name->setObjectName(QStringLiteral("name"));
    names->addWidget(name);
    if (process.uid != currentUserId())
        names->addWidget(textLabel(MonitorView::tr("Patří systému"), captionFont(), Theme::textSecondary(), row));
    line->addLayout(names);
    line->addStretch(1);

    // A process's load is in percent while percentText() takes a fraction, hence the division: 150
    // becomes 1.5 and shows as 150 %. The model's own processor load in refreshTiles() is passed
    // on undivided.
    QLabel* cpu = textLabel(percentText(process.cpu / 100), bodyFont(), Theme::text(), row);
    cpu->setFixedWidth(60);
    cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(cpu);
    QLabel* bytes = textLabel(byteText(process.bytes), bodyFont(), Theme::text(), row);
    bytes->setFixedWidth(90);
    bytes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(bytes);

    const std::optional<RunningApp> request =
        quitRequest(process, applications, currentUserId(), static_cast<std::int32_t>(QCoreApplication::applicationPid()));
    if (request) {
        auto* quit = new QPushButton(MonitorView::tr("Ukončit…"), row);
        quit->setObjectName(QStringLiteral("quit"));
        quit->setFixedWidth(76);
        // The request is captured by value because `request` ends with this function, long before
        // a click. The application is set before the confirmation flag, so whoever reacts to the
        // flag finds the right application in the model. With `row` as context the connection ends
        // when the row is deleted.
        QObject::connect(quit, &QPushButton::clicked, row, [&model, app = *request] {
            model.setQuitting(app);
            model.setConfirmQuit(true);
        });
        line->addWidget(quit);
    } else {
        // Keeps the columns of rows without a button in line with the others.
        auto* placeholder = new QWidget(row);
        placeholder->setFixedSize(76, 1);
        line->addWidget(placeholder);
    }
    return row;
}

} // namespace

// The loop's function captures the model by reference, so the model must outlive this page.
// `m_rows` starts without a parent and gets one when the scroll area takes it over below; its
// layout is created on it right here, since refreshRows() needs both.
MonitorView::MonitorView(Model& model, QWidget* parent, std::chrono::milliseconds period)
    : Page(tr("Monitor"), parent), m_model(model),
      m_loop(new RefreshLoop(period, [&model] { return model.refreshMonitor(); }, this)),
      m_panel(new Card(16, this)), m_lesson(nullptr), m_tiles(new QWidget(m_panel)), m_rows(new QWidget),
      m_rowLayout(new QVBoxLayout(m_rows)) {
    addContent(new Notices(model, this));

    auto* panel = static_cast<Card*>(m_panel);
    panel->body()->addWidget(m_tiles);
    // Constructing the layout with `m_tiles` installs it there, which is why the pointer is
    // dropped and later code reaches it through layout().
    new QHBoxLayout(m_tiles);
    m_tiles->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QHBoxLayout*>(m_tiles->layout())->setSpacing(24);
    addContent(m_panel);
    m_lesson = textLabel(tr("Rozhoduje tlak na paměť, ne volná paměť. Zelená znamená, že má Mac paměti dost, "
                            "i když je skoro celá obsazená."),
                         captionFont(), Theme::textSecondary(), this);
    m_lesson->setWordWrap(true);
    addContent(m_lesson);

    auto* picker = new QWidget(this);
    picker->setMaximumWidth(320);
    auto* choices = new QHBoxLayout(picker);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(0);
    picker->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(0, 0, 0, 56); border: 1px solid rgba(255, 255, 255, 26); padding: 4px 12px; "
        "color: rgba(255, 255, 255, 200); } "
        "QPushButton:checked { background: rgba(255, 255, 255, 46); color: white; }"));
    auto* group = new QButtonGroup(picker);
    const auto choice = [&](const QString& text, bool memory) {
        auto* button = new QPushButton(text, picker);
        button->setObjectName(memory ? QStringLiteral("byMemory") : QStringLiteral("byCpu"));
        button->setCheckable(true);
        // Set before the signal is connected, so the initial choice does not run refreshRows()
        // while the page is still being built.
        button->setChecked(memory == m_byMemory);
        group->addButton(button);
        choices->addWidget(button);
        // The group is exclusive, so one click toggles two buttons: the old one off and the new
        // one on. Ignoring the first signal gives one rebuild per switch.
        connect(button, &QPushButton::toggled, this, [this, memory](bool on) {
            if (!on) return;
            m_byMemory = memory;
            refreshRows();
        });
    };
    choice(tr("Podle procesoru"), false);
    choice(tr("Podle paměti"), true);
    addContent(picker);

    auto* list = new Card(4, this);
    auto* scroll = new QScrollArea(list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list shows the card through it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    m_rows->setAutoFillBackground(false);  // setWidget() turned it on
    list->body()->addWidget(scroll);
    addContent(list, 1);

    // Tiles and rows are refreshed separately, so a new processor or memory sample leaves the list
    // alone, and a new process sample leaves the tiles alone.
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::stats || field == Model::Field::cpu) refreshTiles();
        if (field == Model::Field::top) refreshRows();
    });
    // Shows what the model already holds; without these calls the page would stay unfilled until
    // the next change signal.
    refreshTiles();
    refreshRows();
}

void MonitorView::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    m_loop->start();
}

void MonitorView::hideEvent(QHideEvent* event) {
    Page::hideEvent(event);
    m_loop->stop();
}

// Replaces the tiles with new ones for the current sample. Without a sample the panel and the
// explanation below it are hidden.
void MonitorView::refreshTiles() {
    const std::optional<SystemStats>& stats = m_model.stats();
    m_panel->setVisible(stats.has_value());
    m_lesson->setVisible(stats.has_value());
    QLayout* row = m_tiles->layout();
    // Deleting a layout item does not delete its widget, so both are deleted here. The closing
    // stretch is an item without a widget, for which the first delete does nothing.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!stats) return;
    const PressureLook pressure = monitorPressure(stats);
    row->addWidget(tile(tr("Tlak na paměť"), pressure.label, pressure.color, m_tiles));
    row->addWidget(tile(tr("Procesor"), percentText(m_model.cpu()), Theme::text(), m_tiles));
    row->addWidget(tile(tr("Použitá paměť"), tr("%1 z %2").arg(byteText(stats->used), byteText(stats->total)),
                        Theme::text(), m_tiles));
    row->addWidget(tile(tr("Komprimovaná"), byteText(stats->compressed), Theme::text(), m_tiles));
    row->addWidget(tile(tr("Swap"), byteText(stats->swap), Theme::text(), m_tiles));
    static_cast<QHBoxLayout*>(row)->addStretch(1);
}

// Rebuilds the list for the current sample and sort order. `m_keys` has to be told before the old
// rows go and again once the new ones are shown, because it carries the keyboard focus across the
// rebuild; the rows' object names, their pids, stay the same for the same process.
void MonitorView::refreshRows() {
    m_keys.leave(*this);
    dropLater(*m_rowLayout);
    const std::vector<ProcessUsage> rows = sortedProcesses(m_model.top(), m_byMemory);
    // The running applications are fetched once per rebuild and shared by the rows; with no rows
    // to show the workspace is not asked.
    const std::vector<RunningApplication> applications =
        rows.empty() ? std::vector<RunningApplication>{} : m_model.workspace().runningApplications();
    for (const ProcessUsage& process : rows) m_rowLayout->addWidget(processRow(m_model, process, applications, m_rows));
    // Takes up the height left over, so a short list stays at the top instead of spreading its
    // rows.
    m_rowLayout->addStretch(1);
    showNow(*m_rowLayout);
    m_keys.arrive(*this, true);
}

} // namespace velmora
