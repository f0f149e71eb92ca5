#include "Pages/Cleaning/CleanView.h"

#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/SelectionSummary.h"
#include "Controls/ScrollingColumn.h"
#include "Pages/Cleaning/Labels.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <unordered_set>

namespace velmora {
namespace {

class LevelDot : public QWidget {
public:
    LevelDot(Level level, QWidget* parent) : QWidget(parent), m_level(level) {
        setFixedSize(9, 14);
        setToolTip(level == Level::safe ? CleanView::tr("Bezpečné") : CleanView::tr("Zkontroluj"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_level == Level::safe ? Theme::success() : Theme::warning());
        painter.drawEllipse(QRectF(0, 5, 9, 9));
    }

private:
    Level m_level;
};

std::unordered_set<std::string> lookup(const Model::Paths& paths) { return {paths.begin(), paths.end()}; }

} // namespace

CleanView::CleanView(Model& model, QWidget* parent)
    : Page(tr("Čištění"), parent),
      m_model(model),
      m_scan(new QPushButton(this)),
      m_progress(new QProgressBar(this)),
      m_summary(new SelectionSummary(0, 0, this)),
      m_clean(new PrimaryButton(tr("Odstranit vybrané…"), this)),
      m_hint(textLabel(tr("Sken jen čte. Odstraní se jen to, co pak vybereš a potvrdíš."), bodyFont(),
                       Theme::textSecondary(), this)),
      m_selectAll(new QCheckBox(tr("Označit vše"), this)),
      m_listCard(new Card(4, this)),
      m_list(nullptr) {

    m_scan->setObjectName("scan");
    m_clean->setObjectName("clean");
    m_selectAll->setObjectName("selectAll");
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(60, 8);

    auto* header = new QHBoxLayout;
    header->addWidget(m_scan);
    header->addWidget(m_progress);
    header->addStretch(1);
    header->addWidget(m_summary);
    header->addWidget(m_clean);
    addContent(header);
    addContent(new Notices(model, this));
    addContent(m_hint);
    addContent(m_selectAll);

    m_list = addScrollingColumn(*static_cast<Card*>(m_listCard), {10, 6, 10, 6}, 6);
    addContent(m_listCard, 1);

    connect(m_scan, &QPushButton::clicked, this, [this] { (void)m_model.scan(); });
    connect(m_clean, &QAbstractButton::clicked, this, [this] { (void)m_model.prepareClean(); });
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        m_model.setSelected(on ? m_model.selectablePaths() : Model::Paths{});
    });

    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        switch (field) {
        case F::findings:
        case F::running:
        case F::trash:
        case F::cloudTrash: rebuildList(); [[fallthrough]];
        case F::selected:
        case F::scanned:
        case F::busy: refresh(); break;
        default: break;
        }
    });
    rebuildList();
    refresh();
}

std::vector<std::string> CleanView::categories(const std::vector<Finding>& findings) {
    std::map<std::string, std::int64_t> totals;
    for (const Finding& finding : findings) totals[finding.category] += finding.measurement.bytes;
    std::vector<std::pair<std::string, std::int64_t>> ordered(totals.begin(), totals.end());
    std::ranges::stable_sort(ordered, std::ranges::greater{}, &std::pair<std::string, std::int64_t>::second);
    std::vector<std::string> names;
    for (auto& [name, total] : ordered) names.push_back(name);
    return names;
}

std::int64_t CleanView::selectedBytes() const {
    std::int64_t sum = 0;
    for (const Finding& finding : m_model.findings())
        if (m_model.selected().contains(finding.path)) sum += finding.measurement.bytes;
    return sum;
}

void CleanView::refresh() {
    const bool scanned = m_model.scanned();
    const bool busy = m_model.busy();
    m_scan->setText(scanned ? tr("Skenovat znovu") : tr("Spustit sken"));
    m_progress->setVisible(busy);
    m_summary->setVisible(scanned);
    m_summary->setSelection(static_cast<std::int64_t>(m_model.selected().size()), selectedBytes());
    m_clean->setVisible(scanned);
    m_clean->setEnabled(!m_model.selected().empty() && !busy);
    m_hint->setVisible(!scanned && !busy);
    m_selectAll->setVisible(scanned);
    m_listCard->setVisible(scanned);

    const Model::Paths selectable = m_model.selectablePaths();
    const bool allTicked = !selectable.empty() && std::ranges::all_of(selectable, [&](const std::string& path) {
        return m_model.selected().contains(path);
    });
    m_selectAll->setChecked(allTicked);
    m_selectAll->setEnabled(!selectable.empty() && !busy);

    for (QCheckBox* tick : m_listCard->findChildren<QCheckBox*>("tick")) {
        const std::string path = tick->property("path").toString().toStdString();
        tick->setChecked(m_model.selected().contains(path));
    }
    for (QPushButton* empty : m_listCard->findChildren<QPushButton*>("emptyTrash"))
        empty->setEnabled(!busy && m_model.trash() && !m_model.trash()->items.empty());
}

void CleanView::rebuildList() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::unordered_set<std::string> running = lookup(m_model.running());
    for (const std::string& category : categories(m_model.findings())) {
        m_list->addWidget(sectionHeader(QString::fromStdString(category), this));
        for (const Finding& finding : m_model.findings())
            if (finding.category == category) m_list->addWidget(findingRow(finding, !finding.blockers(running).empty()));
    }
    m_list->addWidget(sectionHeader(tr("Koš"), this));
    m_list->addWidget(trashRows());
    m_list->addStretch(1);
}

QWidget* CleanView::findingRow(const Finding& finding, bool blocked) {
    auto* row = new QWidget(this);
    row->setToolTip(QString::fromStdString(finding.path));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);

    auto* tick = new QCheckBox(row);
    tick->setObjectName("tick");
    tick->setProperty("path", QString::fromStdString(finding.path));
    tick->setChecked(m_model.selected().contains(finding.path));
    tick->setEnabled(!blocked);
    connect(tick, &QCheckBox::clicked, this, [this, path = finding.path](bool on) {
        Model::Paths selected = m_model.selected();
        if (on)
            selected.insert(path);
        else
            selected.erase(path);
        m_model.setSelected(std::move(selected));
    });
    line->addWidget(tick, 0, Qt::AlignTop);
    line->addWidget(new LevelDot(finding.level, row), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(QString::fromStdString(finding.name()), bodyFont(), Theme::text(), row));
    auto* explanation = textLabel(QString::fromStdString(finding.why + " " + finding.effect), captionFont(),
                                  Theme::textSecondary(), row);
    explanation->setWordWrap(true);
    texts->addWidget(explanation);
    if (blocked)
        texts->addWidget(
            textLabel(tr("Aplikace právě běží, nejdřív ji ukonči."), captionFont(), Theme::warning(), row));
    line->addLayout(texts, 1);
    line->addWidget(bytesLabel(finding.measurement.bytes, row), 0, Qt::AlignTop);

    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, path = finding.path](const QPoint& at) {
        auto* menu = new QMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Ukázat ve Finderu"), this, [this, path] { m_model.workspace().reveal(path); });
        menu->addAction(tr("Nikdy nemazat"), this, [this, path] {
            (void)m_model.addExclusion(path);
        });
        menu->popup(row->mapToGlobal(at));
    });
    return row;
}

QWidget* CleanView::trashRows() {
    auto* rows = new QWidget(this);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);

    const std::size_t count = m_model.trash() ? m_model.trash()->items.size() : 0;
    const std::int64_t bytes = m_model.trash() ? m_model.trash()->bytes() : 0;
    auto* mac = new QHBoxLayout;
    auto* macTexts = new QVBoxLayout;
    macTexts->addWidget(textLabel(tr("Koš tohoto Macu: %1 položek").arg(count), bodyFont(), Theme::text(), rows));
    macTexts->addWidget(textLabel(tr("Smazání je trvalé."), captionFont(), Theme::textSecondary(), rows));
    mac->addLayout(macTexts, 1);
    mac->addWidget(bytesLabel(bytes, rows));
    auto* empty = new QPushButton(tr("Vyprázdnit…"), rows);
    empty->setObjectName("emptyTrash");
    empty->setEnabled(!m_model.busy() && count > 0);
    connect(empty, &QPushButton::clicked, this, [this] { m_model.setConfirmTrash(true); });
    mac->addWidget(empty);
    column->addLayout(mac);

    auto* cloud = new QHBoxLayout;
    auto* cloudTexts = new QVBoxLayout;
    cloudTexts->addWidget(
        textLabel(tr("Koš iCloud Drive: %1 položek").arg(m_model.cloudTrash()), bodyFont(), Theme::text(), rows));
    auto* note = textLabel(tr("Finder ho ukazuje dohromady s košem Macu. Aplikace do iCloudu nesahá, vysypeš ho ve "
                              "Finderu. Smazání platí pro všechna tvá zařízení."),
                           captionFont(), Theme::textSecondary(), rows);
    note->setWordWrap(true);
    cloudTexts->addWidget(note);
    cloud->addLayout(cloudTexts, 1);
    auto* open = new QPushButton(tr("Otevřít koš"), rows);
    open->setObjectName("openTrash");
    connect(open, &QPushButton::clicked, this, [this] {
        m_model.workspace().openUrl(QUrl::fromLocalFile(QString::fromStdString(m_model.home() + "/.Trash")));
    });
    cloud->addWidget(open);
    column->addLayout(cloud);
    return rows;
}

} // namespace velmora
