/*
 * Builds the duplicates page and keeps its widgets in step with the Model. The constructor creates
 * the lasting widgets once, wires the buttons to Model operations and then draws the present
 * state. After that a button only calls the Model; the change signal comes back with a field,
 * which decides whether refresh() runs alone or after refreshFolders(). The first sets visibility,
 * enabled state and text anew from the Model, while the second deletes and remakes the folder
 * chips, so no pointer to a chip may be kept.
 */
#include "Pages/Disk/DuplicatesView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/HomeRelative.h"
#include "Controls/KeyboardFocus.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/SelectionSummary.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Disk/DuplicateRows.h"
#include "Pages/Disk/ElidedLabel.h"
#include "Pages/Disk/SymbolButton.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>


namespace velmora {
namespace {

// Sizes in bytes; 1 is listed as "vše". A smallest size the Model can hold but this list lacks
// would leave the box without a choice, see refresh().
constexpr std::int64_t kSizeChoices[] = {1, 100'000, 1'000'000, 10'000'000};

QLabel* secondaryLabel(const QString& text, bool caption, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps characters such as "<" from being taken for markup.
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
        // ElidedLabel ignores its size hint by default, which would leave the chip's width
        // unrelated to its text. Preferred makes the chip as wide as the path and still lets it
        // shrink.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(label);
        remove = new SymbolButton("xmark", tr("Odebrat"), 12, this);
        // refreshFolders() finds the buttons by this name to put them into the Tab order, so the
        // two strings must match.
        remove->setObjectName(QStringLiteral("removeFolder"));
        markDiscardsWork(remove);
        row->addWidget(remove);
    }
    QAbstractButton* remove;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::black, 0.22));
        // Half the height as radius rounds the ends fully: a chip 26 high gets 13.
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
    // An empty range turns the bar into a moving busy indicator; the actual counts stand in the
    // label beside it.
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
    markDiscardsWork(m_cancel);
    toolbar->addWidget(m_cancel);
    toolbar->addStretch(1);
    m_summary = new SelectionSummary(0, 0, page);
    toolbar->addWidget(m_summary);
    m_trash = new PrimaryButton(tr("Do koše…"), page);
    m_trash->setObjectName(QStringLiteral("trash"));
    toolbar->addWidget(m_trash);
    page->addContent(toolbar);

    // The chips have a widget of their own so that the whole strip can be hidden when no folder is
    // chosen.
    m_chips = new QWidget(page);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    page->addContent(m_chips);

    page->addContent(new Notices(m_model, page));

    m_counters = secondaryLabel(QString(), true, page);
    m_counters->setObjectName(QStringLiteral("counters"));
    page->addContent(m_counters);

    // The result area takes the height below the banners in every state, so
    // a page without a report keeps its few lines at the top.
    auto* results = new QWidget(page);
    m_results = new QVBoxLayout(results);
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(0);
    m_rows = new DuplicateRows(m_model, this);
    m_view = new RowListView(results);
    m_view->setObjectName(QStringLiteral("groups"));
    // A view takes ownership of neither its delegate nor its model, so the parents do: the view
    // for the painter, the page for the rows.
    m_view->setItemDelegate(new DuplicateRowPainter(m_view));
    m_view->setModel(m_rows);
    m_list = rowListCard(m_view, results);
    m_results->addWidget(m_list, 1);
    m_noGroups = secondaryLabel(tr("Žádné stejné soubory."), false, results);
    m_results->addWidget(m_noGroups);
    m_readOnly = secondaryLabel(tr("Jen čte. Nestahuje nic z iCloudu a nesahá do knihovny Fotek ani do složky "
                                   "Knihovna. Vybrané kopie jdou do koše a v Historii je můžeš obnovit."),
                                false, results);
    m_results->addWidget(m_readOnly);
    // This stretch must remain the last item of the layout, because refresh() reaches it as
    // count() - 1.
    m_results->addStretch(0);
    page->addContent(results, 1);

    connect(m_choose, &QAbstractButton::clicked, this, [this] { m_model.chooseDupFolders(window()); });
    connect(m_search, &QAbstractButton::clicked, this, [this] { m_model.findDuplicates(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.cancelDuplicates(); });
    connect(m_trash, &QAbstractButton::clicked, this, [this] { m_model.trashDuplicates(); });
    // activated fires for the user's choice only, so setCurrentIndex() in refresh() does not write
    // back to the Model.
    connect(m_minSize, &QComboBox::activated, this, [this](int index) {
        m_model.setDupMinBytes(m_minSize->itemData(index).toLongLong());
    });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        // A search or a removal disables the control that started it; the keys stay on the page.
        m_keys.leave(*this);
        switch (field) {
        case Model::Field::duplicates:
        case Model::Field::dupSelected:
        case Model::Field::busy: refresh(); break;
        // The search button depends on whether there are folders, so new chips alone would not be
        // enough.
        case Model::Field::dupFolders: refreshFolders(); refresh(); break;
        // A chip's remove button gets its enabled state when it is made, so the chips are remade
        // when a search starts or ends.
        case Model::Field::dupBusy: refreshFolders(); refresh(); break;
        case Model::Field::dupMinBytes:
        case Model::Field::dupProgress:
        case Model::Field::dupCancel: refresh(); break;
        default: break;
        }
        // Closes the pair opened by leave() and has to come after the refresh, when the controls
        // have their new state. The flag is true only when neither a search nor another run is
        // going on.
        m_keys.arrive(*this, !m_model.dupBusy() && !m_model.busy());
    });
    refreshFolders();
    refresh();
}

std::int64_t DuplicatesView::selectedBytes() const { return m_model.dupSelectedBytes(); }

// Safe to call for any field and in any order, as it derives everything from the Model and keeps
// no state between calls.
void DuplicatesView::refresh() {
    const bool busy = m_model.dupBusy();
    const auto& report = m_model.duplicates();
    m_choose->setEnabled(!busy);
    m_search->setEnabled(!busy && !m_model.dupFolders().empty());
    m_minSize->setEnabled(!busy);
    // The lookup compares QVariants, so the value is wrapped as qint64 just as the constructor
    // stored it. No match gives -1, which clears the box.
    const int choice = m_minSize->findData(QVariant::fromValue<qint64>(m_model.dupMinBytes()));
    m_minSize->setCurrentIndex(choice);
    m_spinner->setVisible(busy);
    const auto& progress = m_model.dupProgress();
    // A search that has no counts yet shows the spinner alone.
    m_progress->setVisible(busy && progress.has_value());
    if (progress)
        m_progress->setText(
            tr("Porovnávám %1 z %2").arg(QString::number(progress->first), QString::number(progress->second)));
    m_cancel->setVisible(busy);
    m_summary->setVisible(report.has_value());
    m_summary->setSelection(static_cast<std::int64_t>(m_model.dupSelected().size()), selectedBytes());
    m_trash->setVisible(report.has_value());
    // This is the Model's own busy, not the local one, which stands for a running search.
    m_trash->setEnabled(!m_model.dupSelected().empty() && !m_model.busy());

    m_counters->setVisible(report.has_value());
    // A report with groups shows the list, one without groups the line saying so. With no report
    // the read-only note stands there, except during a search, when all three are hidden.
    const bool listed = report && !report->groups.empty();
    m_list->setVisible(listed);
    m_noGroups->setVisible(report && report->groups.empty());
    m_readOnly->setVisible(!report && !busy);
    // With a list the spacer gets 0 and the list takes the height; otherwise the spacer gets 1 and
    // pushes the single line to the top.
    m_results->setStretch(m_results->count() - 1, listed ? 0 : 1);
    // The group count is that of the whole report, also when the list stops at its limit.
    if (report)
        m_counters->setText(tr("Prošlo souborů: %1. Skupin stejných souborů: %2, kopie navíc zabírají až %3. "
                               "Přeskočeno: jen v iCloudu %4, balíčky a knihovny %5, nečitelné %6. Zámek = "
                               "chráněná složka, jen přehled.")
                                .arg(QString::number(report->scanned), QString::number(report->groups.size()),
                                     byteText(report->extraBytes()), QString::number(report->skippedCloud),
                                     QString::number(report->skippedPackages), QString::number(report->unreadable)));
}

void DuplicatesView::refreshFolders() {
    // Deleting a layout item does not delete its widget, so both go; for the closing stretch
    // widget() is null and that delete does nothing. The widgets go at once, not later, or the
    // search for remove buttons below would still find the old ones.
    while (QLayoutItem* item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& folder : m_model.dupFolders()) {
        auto* chip = new FolderChip(homeRelative(folder, m_model.home()), m_chips);
        chip->setToolTip(QString::fromStdString(folder));
        chip->remove->setEnabled(!m_model.dupBusy());
        // The lambda holds its own copy of the path, since the loop's reference ends with the loop
        // and the Model's list may change before the click.
        connect(chip->remove, &QAbstractButton::clicked, this,
                [this, folder] { m_model.askRemoveDupFolder(folder); });
        m_chipRow->addWidget(chip);
    }
    // Keeps the chips together at the left; it is taken out along with them on the next call.
    m_chipRow->addStretch(1);
    m_chips->setVisible(!m_model.dupFolders().empty());
    // The chips are made after the list: Tab reaches them where they stand,
    // between the toolbar and the list, not after the list.
    QWidget* before = m_trash;
    // The buttons come in the order the chips were made. Two folders give the chain trash, first
    // remove, second remove, list; with none, the trash button leads straight to the list.
    for (auto* remove : m_chips->findChildren<QAbstractButton*>(QStringLiteral("removeFolder"))) {
        QWidget::setTabOrder(before, remove);
        before = remove;
    }
    QWidget::setTabOrder(before, m_view);
}

QWidget* makeDuplicatesView(Model& model, QWidget* parent) { return new DuplicatesView(model, parent); }

} // namespace velmora
