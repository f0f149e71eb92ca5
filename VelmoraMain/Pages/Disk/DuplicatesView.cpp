#include "Pages/Disk/DuplicatesView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/HomeRelative.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/SelectionSummary.h"
#include "Controls/ScrollingColumn.h"
#include "Model/Model.h"
#include "Pages/Disk/ElidedLabel.h"
#include "Pages/Disk/SymbolButton.h"
#include "Scanners/DuplicateScanner.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"
#include "Support/PathText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace velmora {
namespace {

constexpr std::int64_t kSizeChoices[] = {1, 100'000, 1'000'000, 10'000'000};

QLabel* secondaryLabel(const QString& text, bool caption, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (caption) label->setFont(captionFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

// A folder chip: the home-relative path and its remove button on a capsule.
class FolderChip : public QWidget {
public:
    FolderChip(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        auto* label = new ElidedLabel(text, this);
        label->setFont(captionFont());
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(label);
        remove = new SymbolButton("xmark", tr("Odebrat"), 12, this);
        row->addWidget(remove);
    }
    QAbstractButton* remove;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::black, 0.22));
        const double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

} // namespace

DuplicatesView::DuplicatesView(Model& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(tr("Duplicity"), this);
    fill->addWidget(page);

    auto* intro = new QLabel(tr("Najde soubory se stejným obsahem ve složkách, které vybereš. Sama nic nevybírá: co "
                                "odstranit, rozhodneš ty, a jedna kopie vždy zůstane."),
                             page);
    intro->setWordWrap(true);
    page->addContent(intro);

    auto* toolbar = new QHBoxLayout;
    m_choose = new QPushButton(tr("Vybrat složky…"), page);
    m_choose->setObjectName(QStringLiteral("chooseFolders"));
    toolbar->addWidget(m_choose);
    m_search = new PrimaryButton(tr("Hledat"), page);
    m_search->setObjectName(QStringLiteral("search"));
    toolbar->addWidget(m_search);
    auto* sizeLabel = new QLabel(tr("Od velikosti"), page);
    toolbar->addWidget(sizeLabel);
    m_minSize = new QComboBox(page);
    m_minSize->setObjectName(QStringLiteral("minSize"));
    m_minSize->setFixedWidth(190);
    for (std::int64_t bytes : kSizeChoices)
        m_minSize->addItem(bytes == 1 ? tr("vše") : byteText(bytes), QVariant::fromValue<qint64>(bytes));
    sizeLabel->setBuddy(m_minSize);
    toolbar->addWidget(m_minSize);
    m_spinner = new QProgressBar(page);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 8);
    toolbar->addWidget(m_spinner);
    m_progress = secondaryLabel(QString(), false, page);
    m_progress->setWordWrap(false);
    m_progress->setObjectName(QStringLiteral("progress"));
    toolbar->addWidget(m_progress);
    m_cancel = new QPushButton(tr("Zrušit"), page);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    toolbar->addWidget(m_cancel);
    toolbar->addStretch(1);
    m_summary = new SelectionSummary(0, 0, page);
    toolbar->addWidget(m_summary);
    m_trash = new PrimaryButton(tr("Do koše…"), page);
    m_trash->setObjectName(QStringLiteral("trash"));
    toolbar->addWidget(m_trash);
    page->addContent(toolbar);

    m_chips = new QWidget(page);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    page->addContent(m_chips);

    page->addContent(new Notices(m_model, page));

    m_counters = secondaryLabel(QString(), true, page);
    m_counters->setObjectName(QStringLiteral("counters"));
    page->addContent(m_counters);

    m_list = new Card(4, page);
    m_groups = addScrollingColumn(*m_list, {8, 4, 8, 4}, 4);
    page->addContent(m_list, 1);

    m_noGroups = secondaryLabel(tr("Žádné stejné soubory."), false, page);
    page->addContent(m_noGroups);
    m_readOnly = secondaryLabel(tr("Jen čte. Nestahuje nic z iCloudu a nesahá do knihovny Fotek ani do složky "
                                   "Knihovna. Vybrané kopie jdou do koše a v Historii je můžeš obnovit."),
                                false, page);
    page->addContent(m_readOnly);

    connect(m_choose, &QAbstractButton::clicked, this, [this] { m_model.chooseDupFolders(window()); });
    connect(m_search, &QAbstractButton::clicked, this, [this] { m_model.findDuplicates(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.cancelDuplicates(); });
    connect(m_trash, &QAbstractButton::clicked, this, [this] { m_model.trashDuplicates(); });
    connect(m_minSize, &QComboBox::activated, this, [this](int index) {
        m_model.setDupMinBytes(m_minSize->itemData(index).toLongLong());
    });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        switch (field) {
        case Model::Field::duplicates:
        case Model::Field::exclusions: rebuildGroups(); refresh(); break;
        case Model::Field::dupFolders: refreshFolders(); refresh(); break;
        case Model::Field::dupSelected:
        case Model::Field::busy: refreshSwitches(); refresh(); break;
        case Model::Field::dupBusy: refreshFolders(); refresh(); break;
        case Model::Field::dupMinBytes:
        case Model::Field::dupProgress:
        case Model::Field::dupCancel: refresh(); break;
        default: break;
        }
    });
    refreshFolders();
    rebuildGroups();
    refresh();
}

std::int64_t DuplicatesView::selectedBytes() const { return m_model.dupSelectedBytes(); }

void DuplicatesView::refresh() {
    const bool busy = m_model.dupBusy();
    const auto& report = m_model.duplicates();
    m_choose->setEnabled(!busy);
    m_search->setEnabled(!busy && !m_model.dupFolders().empty());
    m_minSize->setEnabled(!busy);
    const int choice = m_minSize->findData(QVariant::fromValue<qint64>(m_model.dupMinBytes()));
    m_minSize->setCurrentIndex(choice);
    m_spinner->setVisible(busy);
    const auto& progress = m_model.dupProgress();
    m_progress->setVisible(busy && progress.has_value());
    if (progress) m_progress->setText(tr("Porovnávám %1 z %2").arg(progress->first).arg(progress->second));
    m_cancel->setVisible(busy);
    m_summary->setVisible(report.has_value());
    m_summary->setSelection(static_cast<std::int64_t>(m_model.dupSelected().size()), selectedBytes());
    m_trash->setVisible(report.has_value());
    m_trash->setEnabled(!m_model.dupSelected().empty() && !m_model.busy());

    m_counters->setVisible(report.has_value());
    m_list->setVisible(report && !report->groups.empty());
    m_noGroups->setVisible(report && report->groups.empty());
    m_readOnly->setVisible(!report && !busy);
    if (report)
        m_counters->setText(tr("Prošlo souborů: %1. Skupin stejných souborů: %2, kopie navíc zabírají až %3. "
                               "Přeskočeno: jen v iCloudu %4, balíčky a knihovny %5, nečitelné %6. Zámek = "
                               "chráněná složka, jen přehled.")
                                .arg(report->scanned)
                                .arg(report->groups.size())
                                .arg(byteText(report->extraBytes()))
                                .arg(report->skippedCloud)
                                .arg(report->skippedPackages)
                                .arg(report->unreadable));
}

void DuplicatesView::refreshFolders() {
    while (QLayoutItem* item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& folder : m_model.dupFolders()) {
        auto* chip = new FolderChip(homeRelative(folder, m_model.home()), m_chips);
        chip->setToolTip(QString::fromStdString(folder));
        chip->remove->setEnabled(!m_model.dupBusy());
        connect(chip->remove, &QAbstractButton::clicked, this,
                [this, folder] { m_model.removeDupFolder(folder); });
        m_chipRow->addWidget(chip);
    }
    m_chipRow->addStretch(1);
    m_chips->setVisible(!m_model.dupFolders().empty());
}

void DuplicatesView::rebuildGroups() {
    m_switches.clear();
    while (QLayoutItem* item = m_groups->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& report = m_model.duplicates();
    if (!report) return;
    QWidget* host = m_groups->parentWidget();
    const std::size_t shown = std::min(report->groups.size(), DuplicateScanner::kShownGroups);
    for (std::size_t g = 0; g < shown; ++g) {
        const DuplicateGroup& group = report->groups[g];
        const std::string first = group.files.empty() ? std::string() : lastPathComponent(group.files.front().path);
        auto* header = new QLabel(tr("%1× %2 · %3")
                                      .arg(group.files.size())
                                      .arg(byteText(group.bytes), QString::fromStdString(first)),
                                  host);
        header->setTextFormat(Qt::PlainText);
        header->setFont(bodyFont(QFont::DemiBold));
        header->setContentsMargins(0, g == 0 ? 0 : 8, 0, 2);
        m_groups->addWidget(header);
        for (const DuplicateFile& file : group.files) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(file.modified.time_since_epoch());
            m_groups->addWidget(fileRow(g, file.path, seconds.count(), host));
        }
    }
    if (report->groups.size() > DuplicateScanner::kShownGroups) {
        auto* more = secondaryLabel(tr("Zobrazeno 500 největších skupin z %1.").arg(report->groups.size()), false, host);
        more->setObjectName(QStringLiteral("moreGroups"));
        m_groups->addWidget(more);
    }
    m_groups->addStretch(1);
    refreshSwitches();
}

QWidget* DuplicatesView::fileRow(std::size_t group, const std::string& path, std::int64_t modified,
                                 QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setToolTip(QString::fromStdString(path));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // Asked each time the list is built, with the guard over the current never-delete list.
    if (const std::optional<Refusal> refusal = m_model.pathGuard().quickRefusal(path)) {
        layout->addWidget(new SymbolMark("lock", Theme::textSecondary(),
                                         tr("Jen přehled.") + QLatin1Char(' ') +
                                             QString::fromStdString(refusal->explanation()),
                                         QSize(18, 18), row));
    } else {
        auto* box = new QCheckBox(row);
        box->setAccessibleName(QString::fromStdString(path));
        connect(box, &QCheckBox::clicked, this, [this, group, path](bool on) {
            const auto& report = m_model.duplicates();
            if (report && group < report->groups.size())
                m_model.setDuplicateSelected(report->groups[group], path, on);
            refreshSwitches();  // a refused change puts the box back
        });
        m_switches.push_back({box, group, path});
        layout->addWidget(box);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new ElidedLabel(QString::fromStdString(lastPathComponent(path)), row));
    const QString date =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(modified).date(), QLocale::ShortFormat);
    auto* detail = new ElidedLabel(
        tr("%1 · změněno %2").arg(homeRelative(parentPath(path), m_model.home()), date), row);
    detail->setFont(captionFont());
    detail->setColor(Theme::textSecondary());
    column->addWidget(detail);
    layout->addLayout(column, 1);
    auto* reveal = new SymbolButton("magnifyingglass", tr("Ve Finderu"), 18, row);
    reveal->setToolTip(tr("Ukázat ve Finderu"));
    connect(reveal, &QAbstractButton::clicked, this, [this, path] { m_model.workspace().reveal(path); });
    layout->addWidget(reveal);
    return row;
}

void DuplicatesView::refreshSwitches() {
    const auto& report = m_model.duplicates();
    if (!report) return;
    for (const Switch& entry : m_switches) {
        if (entry.group >= report->groups.size()) continue;
        const DuplicateGroup& group = report->groups[entry.group];
        const bool selected = m_model.dupSelected().contains(entry.path);
        entry.box->setChecked(selected);
        const bool allowed = m_model.mayToggleDuplicate(group, entry.path);
        entry.box->setEnabled(allowed);
        entry.box->setToolTip(!selected && !allowed && !m_model.busy() ? tr("Jedna kopie musí zůstat.")
                                                                       : tr("Přesunout do koše"));
    }
}

QWidget* makeDuplicatesView(Model& model, QWidget* parent) { return new DuplicatesView(model, parent); }

} // namespace velmora
