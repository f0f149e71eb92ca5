/*
 * Builds the cleaning page and redraws it from the model, which holds the scan results, the
 * selection and the Trash figures. Clicks call the model, and its changed signal leads back here,
 * where each field is routed to refresh() or refreshTrash(). A change of the findings or the
 * running applications first recounts what can be ticked, because refresh() compares the selection
 * with those counts. The Trash is a real widget set on the list's last row, so it has to be placed
 * again whenever the rows are reset.
 */
#include "Pages/Cleaning/CleanView.h"

#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/SelectionSummary.h"
#include "Controls/RowList.h"
#include "Controls/BusyBar.h"
#include "Controls/ByteText.h"
#include "Pages/Cleaning/FindingRows.h"
#include "Pages/Cleaning/Labels.h"
#include "Pages/Cleaning/UnmarkedNote.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace velmora {

CleanView::CleanView(Model& model, QWidget* parent)
    : Page(tr("Čištění"), parent),
      m_model(model),
      m_scan(new QPushButton(this)),
      m_progress(new BusyBar(this)),
      m_planning(new BusyBar(this)),
      m_summary(new SelectionSummary(0, 0, this)),
      m_clean(new PrimaryButton(tr("Odstranit vybrané…"), this)),
      m_hint(textLabel(tr("Sken jen čte. Odstraní se jen to, co pak vybereš a potvrdíš."), bodyFont(),
                       Theme::textSecondary(), this)),
      m_selectAll(new QCheckBox(tr("Označit vše"), this)),
      m_unmarked(textLabel(QString(), captionFont(), Theme::textSecondary(), this)),
      m_rows(new FindingRows(model, this)),
      m_list(new RowListView(this)),
      m_listCard(rowListCard(m_list, this)),
      m_trash(trashRows()) {

    // trashRows() has already run in the initialiser list and set the Trash labels. That works
    // because those pointers are declared before m_trash: declared after it, their nullptr
    // defaults would overwrite what it stored.
    m_scan->setObjectName("scan");
    m_clean->setObjectName("clean");
    m_selectAll->setObjectName("selectAll");
    m_unmarked->setObjectName("unmarkedDisks");
    m_unmarked->setWordWrap(true);
    m_progress->setObjectName("progress");
    m_progress->setFixedSize(60, 8);
    m_planning->setObjectName("planning");
    m_planning->setFixedSize(40, 8);
    // Neither the indicator nor the shorter busy label moves the figures beside them.
    QSizePolicy kept = m_planning->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_planning->setSizePolicy(kept);
    // The size hint is read while the button bears its longer idle label, so this has to come
    // before refresh() can put the busy one on it.
    m_clean->setMinimumWidth(m_clean->sizeHint().width());

    auto* header = new QHBoxLayout;
    header->addWidget(m_scan);
    header->addWidget(m_progress);
    header->addStretch(1);
    header->addWidget(m_summary);
    header->addWidget(m_planning);
    header->addWidget(m_clean);
    addContent(header);
    addContent(new Notices(model, this));
    // Before the first scan the hint stands under the banners and the rest
    // of the height stays empty below it.
    auto* body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(14);
    m_body->addWidget(m_hint);
    m_body->addWidget(m_unmarked);
    m_body->addWidget(m_selectAll);
    m_body->addWidget(m_listCard, 1);
    // Has to stay the last item of the layout, since refresh() finds it as count() - 1 to change
    // its factor.
    m_body->addStretch(0);
    addContent(body, 1);

    m_list->setObjectName("findings");
    // setItemDelegate() takes no ownership; the list owns the painter as its parent.
    m_painter = new FindingRowPainter(m_list);
    m_list->setItemDelegate(m_painter);
    m_list->setModel(m_rows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CleanView::showMenu);
    connect(m_rows, &FindingRows::relisted, this, &CleanView::placeTrash);
    // The rows were built in the initialiser list without a relisted signal, so the first placing
    // is done by hand. It needs the model and the painter set above.
    placeTrash();

    connect(m_scan, &QPushButton::clicked, this, [this] { (void)m_model.scan(); });
    connect(m_clean, &QAbstractButton::clicked, this, [this] { (void)m_model.prepareClean(); });
    // Uses clicked, not toggled: refresh() calls setChecked(), which emits toggled, and that would
    // write the selection back to the model.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        m_model.setSelected(on ? m_model.selectablePaths() : Model::Paths{});
    });

    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        // FindingRows connected to this signal in its own constructor, earlier than the page, so
        // its rows are already laid out when the findings case runs here. The cases that only call
        // refresh() leave the selectable count as it is, since neither findings nor running
        // applications changed.
        switch (field) {
        case F::trash:
        case F::emptyProgress:
        case F::cloudTrash: refreshTrash(); break;
        case F::findings:
            refreshUnmarkedNote();
            [[fallthrough]];
        case F::running:
            countSelectable();
            refresh();
            break;
        case F::selected:
        case F::scanned:
        case F::planning:
        case F::busy: refresh(); break;
        default: break;
        }
    });
    // The note and the counts come first because refresh() reads both.
    refreshUnmarkedNote();
    countSelectable();
    refresh();
}

// An empty text means there is nothing to note; refresh() then hides the label, so it has to run
// after this.
void CleanView::refreshUnmarkedNote() { m_unmarked->setText(unmarkedNote(m_model.findings())); }

// Sorts every finding into one of two groups: a count of those that can be ticked and the paths of
// the rest. With five findings, one unmarked and one whose application runs, m_selectable is 3 and
// m_blocked holds two paths.
void CleanView::countSelectable() {
    const std::unordered_set<std::string> running(m_model.running().begin(), m_model.running().end());
    m_selectable = 0;
    m_blocked.clear();
    for (const Finding& finding : m_model.findings()) {
        if (!finding.unmarked && finding.blockers(running).empty())
            ++m_selectable;
        else
            m_blocked.push_back(finding.path);
    }
}

// Sets every control outside the Trash texts from the model's current state, so it can be called
// at any time and in any number. Qt takes the focus from a widget that is hidden or disabled,
// hence leave() before the changes and arrive() after the last of them.
void CleanView::refresh() {
    m_keys.leave(*this);
    const bool scanned = m_model.scanned();
    const bool busy = m_model.busy();
    const bool planning = m_model.planning();
    m_scan->setText(scanned ? tr("Skenovat znovu") : tr("Spustit sken"));
    m_progress->setVisible(busy);
    m_summary->setVisible(scanned);
    m_summary->setSelection(static_cast<std::int64_t>(m_model.selected().size()), selectedBytes());
    m_planning->setVisible(planning);
    m_clean->setText(planning ? tr("Připravuji…") : tr("Odstranit vybrané…"));
    m_clean->setVisible(scanned);
    m_clean->setEnabled(!m_model.selected().empty() && !busy && !planning);
    m_hint->setVisible(!scanned && !busy);
    m_selectAll->setVisible(scanned);
    m_unmarked->setVisible(scanned && !m_unmarked->text().isEmpty());
    m_listCard->setVisible(scanned);

    // A hidden card takes no room, so before a scan the trailing stretch gets the spare height and
    // holds the hint at the top. Afterwards its factor is 0 and the card takes the height.
    m_body->setStretch(m_body->count() - 1, scanned ? 0 : 1);

    // "Označit vše" reads on while every selectable finding is ticked: the
    // ticked findings less the ticked blocked ones (few) are all of them.
    const auto tickedBlocked =
        std::ranges::count_if(m_blocked, [this](const std::string& path) { return m_model.selected().contains(path); });
    // Without this test an empty list would show the box ticked, as 0 - 0 == 0.
    const bool anySelectable = m_selectable > 0;
    // With 8 selectable findings and 9 ticked, one of them blocked, 9 - 1 == 8 keeps the box
    // ticked.
    const bool allTicked = m_model.selectedFindings().count - tickedBlocked == m_selectable;
    m_selectAll->setChecked(anySelectable && allTicked);
    m_selectAll->setEnabled(anySelectable && !busy);
    // The same condition as in refreshTrash(), needed here because a change of `busy` reaches only
    // refresh().
    m_emptyTrash->setEnabled(!busy && m_model.trash() && !m_model.trash()->items.empty());
    m_keys.arrive(*this, !busy && !planning);
}

// A model reset makes the view let go of its index widgets. The painter's destroyEditor() only
// hides this one, so the same widget can be set on the new last row.
void CleanView::placeTrash() {
    m_list->setIndexWidget(m_rows->trashIndex(), m_trash);
    refreshTrash();
}

void CleanView::refreshTrash() {
    // Without a known Trash the row shows zero items and zero bytes, and its button is disabled.
    const std::size_t count = m_model.trash() ? m_model.trash()->items.size() : 0;
    m_macTrash->setText(tr("Koš tohoto Macu: %1 položek").arg(QString::number(count)));
    m_macBytes->setText(byteText(m_model.trash() ? m_model.trash()->bytes() : 0));
    // While emptying, progress of 3 and 12 reads "Mažu trvale 3 z 12"; without progress the note
    // falls back to the standing warning.
    const Model::Progress& emptying = m_model.emptyProgress();
    m_macNote->setText(emptying ? tr("Mažu trvale %1 z %2").arg(QString::number(emptying->first),
                                                                  QString::number(emptying->second))
                                : tr("Smazání je trvalé."));
    m_cloudTrash->setText(tr("Koš iCloud Drive: %1 položek").arg(QString::number(m_model.cloudTrash())));
    m_emptyTrash->setEnabled(!m_model.busy() && count > 0);
    // The Trash row's height follows its texts.
    emit m_painter->sizeHintChanged(m_rows->trashIndex());
}

void CleanView::showMenu(const QPoint& at) {
    // Empty space gives row -1, for which pathAt() returns null, as it does for headers and the
    // Trash; none of them gets a menu.
    const std::string* found = m_rows->pathAt(m_list->indexAt(at).row());
    if (!found) return;
    auto* menu = new QMenu(m_list);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions copy the path: popup() returns at once, and the findings that `found` points
    // into may be replaced while the menu is open.
    menu->addAction(tr("Ukázat ve Finderu"), this, [this, path = *found] { m_model.workspace().reveal(path); });
    menu->addAction(tr("Nikdy nemazat"), this, [this, path = *found] { (void)m_model.addExclusion(path); });
    menu->popup(m_list->viewport()->mapToGlobal(at));
}

// Builds the Trash widget with empty labels, which refreshTrash() fills later. It is called once,
// from the constructor's initialiser list.
QWidget* CleanView::trashRows() {
    auto* rows = new QWidget(this);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(10, 6, 10, 6);

    auto* mac = new QHBoxLayout;
    auto* macTexts = new QVBoxLayout;
    m_macTrash = textLabel(QString(), bodyFont(), Theme::text(), rows);
    macTexts->addWidget(m_macTrash);
    m_macNote = textLabel(QString(), captionFont(), Theme::textSecondary(), rows);
    macTexts->addWidget(m_macNote);
    mac->addLayout(macTexts, 1);
    m_macBytes = bytesLabel(0, rows);
    mac->addWidget(m_macBytes);
    m_emptyTrash = new QPushButton(tr("Vyprázdnit…"), rows);
    m_emptyTrash->setObjectName("emptyTrash");
    // Only sets the confirmation flag in the model; nothing is deleted from this slot.
    connect(m_emptyTrash, &QPushButton::clicked, this, [this] { m_model.setConfirmTrash(true); });
    mac->addWidget(m_emptyTrash);
    column->addLayout(mac);

    auto* cloud = new QHBoxLayout;
    auto* cloudTexts = new QVBoxLayout;
    m_cloudTrash = textLabel(QString(), bodyFont(), Theme::text(), rows);
    cloudTexts->addWidget(m_cloudTrash);
    auto* note = textLabel(tr("Finder ho ukazuje dohromady s košem Macu. Aplikace do iCloudu nesahá, vysypeš ho ve "
                              "Finderu. Smazání platí pro všechna tvá zařízení."),
                           captionFont(), Theme::textSecondary(), rows);
    // Wrapping makes the widget's height depend on its width, which is why the painter's
    // sizeHint() asks it for heightForWidth().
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
