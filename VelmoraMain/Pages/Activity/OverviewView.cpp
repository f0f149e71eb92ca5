/*
 * Builds the overview page: disk access, the split of the startup disk, the score, and tiles and
 * badges for the Mac's state. The constructor creates the cards once; later the refresh methods
 * fill them again from the model whenever one of the listed fields changes. The disk's figures are
 * the exception: readDisk() takes them from the volume when the page is shown or the application
 * becomes active, and `m_disk` keeps them for the refreshes in between. A refresh loop, running
 * while the page is visible, supplies the memory samples and loads the startup items on its first
 * pass.
 */
#include "Pages/Activity/OverviewView.h"

#include "Controls/AppNames.h"
#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Meter.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Model/Model.h"
#include "Pages/Activity/ActivityText.h"
#include "Pages/Activity/Badge.h"
#include "Pages/Activity/DiskBar.h"
#include "Pages/Activity/MonitorRows.h"
#include "Pages/Activity/RefreshLoop.h"
#include "Pages/Activity/ScoreRing.h"
#include "Scanners/KempaBadges.h"
#include "Scanners/KempaScore.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// The Full Disk Access list of the macOS settings; the desktop ignores it here.
const QUrl kFullDiskAccessSettings(
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));

// The smallest width of a legend column in pixels, without the gap beside it.
constexpr int kLegendColumn = 105;

// Empties a layout but keeps the layout itself. Nested layouts are emptied first, because deleting
// one would leave its widgets behind on the parent; for a nested layout `item` is that layout, so
// the last delete removes it too. The widgets are deleted at once, so no pointer to them may be
// used afterwards.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) clear(inner);
        delete item->widget();
        delete item;
    }
}

// The legend: as many columns of at least 105 pixels as the width holds,
// one entry per part: a swatch and the name, the size below.
class Legend : public QWidget {
public:
    explicit Legend(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(10);
    }

    void setParts(const std::vector<DiskPart>& parts) {
        // The entries are owned by the legend as their parent, and this vector merely points at
        // them. It is emptied together with the grid so that place() never meets a deleted entry.
        m_entries.clear();
        clear(m_grid);
        for (const DiskPart& part : parts) {
            auto* entry = new QWidget(this);
            auto* column = new QVBoxLayout(entry);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            auto* head = new QHBoxLayout;
            head->setSpacing(6);
            auto* swatch = new QWidget(entry);
            swatch->setFixedSize(8, 8);
            swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(part.color.name()));
            head->addWidget(swatch, 0, Qt::AlignVCenter);
            QLabel* name = textLabel(part.name, systemFont(12), Theme::textSecondary(), entry);
            name->setWordWrap(true);
            head->addWidget(name, 1);
            column->addLayout(head);
            column->addWidget(textLabel(byteText(part.bytes), systemFont(13, QFont::DemiBold), Theme::text(), entry));
            m_entries.push_back(entry);
        }
        // A new set of parts does not by itself cause a resize, so the entries are placed here as
        // well as in resizeEvent().
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place() {
        // Columns need 105 pixels each and 12 between them, so n of them take n * 117 - 12; adding
        // 12 to the width makes the division exact. A width of 456 gives 468 / 117 = 4 columns,
        // 455 gives 3, and a very narrow legend still gets 1.
        const int columns = std::max(1, (width() + 12) / (kLegendColumn + 12));
        // Resizes that keep the column count change nothing. The second test is for setParts(): it
        // has just emptied the grid, so with 5 new entries the count is 0 and they are placed even
        // though the columns are the same.
        if (columns == m_columns && m_grid->count() == static_cast<int>(m_entries.size())) return;
        m_columns = columns;
        for (QWidget* entry : m_entries) m_grid->removeWidget(entry);
        // A grid does not forget columns it once had. Without this reset, going from 4 columns to
        // 3 would leave the fourth with its stretch, taking a share of the width while empty.
        for (int i = 0; i < m_grid->columnCount(); ++i) m_grid->setColumnStretch(i, 0);
        // Fills row by row: with 4 columns the entry at index 5 lands in row 1, column 1, both
        // counted from 0.
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_grid->addWidget(m_entries[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignTop);
        for (int i = 0; i < columns; ++i) m_grid->setColumnStretch(i, 1);
    }

    QGridLayout* m_grid;
    std::vector<QWidget*> m_entries;
    int m_columns = 0;
};

// A title, a large value with a smaller text on the same baseline, and a meter below. `fraction`
// is the filled part of the meter and `color` applies to the meter alone; the callers guard their
// divisions against 0.
QWidget* statusTile(const QString& title, const QString& value, const QString& subtitle, double fraction,
                    const QColor& color, QWidget* parent) {
    auto* tile = new QWidget(parent);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLabel(title, bodyFont(), Theme::textSecondary(), tile));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(6);
    QLabel* shown = textLabel(value, systemFont(26, QFont::Light), Theme::text(), tile);
    shown->setObjectName(QStringLiteral("value"));
    figures->addWidget(shown, 0, Qt::AlignBaseline);
    QLabel* under = textLabel(subtitle, bodyFont(), Theme::textSecondary(), tile);
    under->setObjectName(QStringLiteral("subtitle"));
    figures->addWidget(under, 0, Qt::AlignBaseline);
    figures->addStretch(1);
    column->addLayout(figures);
    auto* meter = new Meter(fraction, color, tile);
    meter->setObjectName(QStringLiteral("meter"));
    column->addWidget(meter);
    return tile;
}

} // namespace

OverviewView::OverviewView(Model& model, QWidget* parent, std::chrono::milliseconds period)
    : QScrollArea(parent), m_model(model), m_page(new Page(tr("Přehled"))) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setWidget(m_page);
    m_page->setAutoFillBackground(false);  // setWidget() turned it on; the window's ground shows

    // The flag is shared through a pointer because the lambda's own captures are constant, while
    // the first pass has to change it.
    const auto first = std::make_shared<bool>(true);
    m_loop = new RefreshLoop(
        period,
        [&model, first]() -> QCoro::Task<> {
            // The exchange stands first, so the first pass uses up the flag even when the startup
            // items are already there. Later passes go straight to sampling, so an empty list is
            // not loaded again every period.
            if (std::exchange(*first, false) && model.startup().empty()) {
                // The startup items are awaited before the sampling starts, so the first memory
                // sample comes after them.
                QCoro::Task<> loading = model.loadStartup();
                co_await std::move(loading);
            }
            QCoro::Task<> sampling = model.refreshMonitor();
            co_await std::move(sampling);
        },
        this);

    m_page->addContent(new Notices(model, m_page));
    buildAccess();
    buildDisk();
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    buildScore(cards);
    buildStatus(cards);
    m_page->addContent(cards);

    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        // These are the fields that the cards are drawn from. One change redraws the cards as a
        // whole, using the disk figures read last; other fields are ignored.
        switch (field) {
        case F::hasFDA: case F::storage: case F::findings: case F::scanned: case F::busy: case F::stats:
        case F::startup: case F::installed: case F::orphans: case F::unidentifiedApps:
        case F::history: refresh(); break;
        default: break;
        }
    });
    // The access switch lives in the system settings, and files may change while another
    // application is in front. Coming back is therefore the moment to check the access and the
    // free space again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        m_model.recheckAccess();
        readDisk();
    });
    // At this point `m_disk` is still empty, so the disk card starts hidden and appears with the
    // first readDisk() that succeeds.
    refresh();
}

void OverviewView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // A show event can arrive without a hide before it. The loop's state tells the two cases
    // apart, so the volume is read and the loop started once per real appearance.
    if (m_loop->running()) return;
    readDisk();
    m_loop->start();
}

void OverviewView::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    m_loop->stop();
}

// Measures the volume that holds the home folder but names it after the root volume, with a
// general word when that has no name.
void OverviewView::readDisk() {
    const QStorageInfo volume(QString::fromStdString(m_model.home()));
    const QString name = QStorageInfo::root().name();
    // A volume that is missing, not ready or without a size hides the card instead of showing
    // zeros.
    if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0) return showDisk(std::nullopt);
    const std::int64_t total = volume.bytesTotal();
    // The free space is capped at the total, so the used space computed in parts() cannot fall
    // below 0: with a total of 100 and 120 reported as available, free is 100 and used is 0.
    showDisk(Disk{name.isEmpty() ? tr("Disk") : name, total, std::min<std::int64_t>(total, volume.bytesAvailable())});
}

void OverviewView::showDisk(std::optional<Disk> disk) {
    m_disk = std::move(disk);
    refreshDisk();
}

// Used space is the total less the free space, so 500 with 120 free is split as 380. Without a
// reading there are no parts.
std::vector<DiskPart> OverviewView::parts() const {
    if (!m_disk) return {};
    return diskParts(m_disk->total - m_disk->free, m_model.reclaimable(), m_model.storage(), m_model.findings(),
                     m_model.storageRoots());
}

// Creates both answers, the short line for granted access and the card with the steps; refresh()
// shows one and hides the other according to hasFDA().
void OverviewView::buildAccess() {
    m_granted = new SymbolLine("checkmark.circle", tr("Plný přístup k disku je zapnutý"), bodyFont(), Theme::success(),
                               m_page);
    m_granted->setObjectName(QStringLiteral("accessGranted"));
    m_page->addContent(m_granted);

    auto* card = new Card(16, m_page);
    card->setObjectName(QStringLiteral("accessCard"));
    card->body()->setSpacing(10);
    card->body()->addWidget(new SymbolLine("exclamationmark.triangle", tr("Plný přístup k disku není zapnutý"),
                                           bodyFont(QFont::DemiBold), Theme::warning(), card));
    QLabel* steps = textLabel(tr("Bez něj macOS některé složky aplikaci neukáže.\n\n1. Klikni na tlačítko níže.\n"
                                 "2. V seznamu zapni %1. Když tam není, klikni na + a vyber ji ve složce Aplikace.\n"
                                 "3. Aplikaci ukonči a znovu otevři.")
                                  .arg(finderName()),
                              bodyFont(), Theme::text(), card);
    steps->setWordWrap(true);
    card->body()->addWidget(steps);
    auto* buttons = new QHBoxLayout;
    auto* open = new PrimaryButton(tr("Otevřít Nastavení"), card);
    open->setObjectName(QStringLiteral("openSettings"));
    connect(open, &QAbstractButton::clicked, this, [this] { m_model.workspace().openUrl(kFullDiskAccessSettings); });
    buttons->addWidget(open);
    auto* again = new QPushButton(tr("Zkontrolovat znovu"), card);
    again->setObjectName(QStringLiteral("recheck"));
    connect(again, &QAbstractButton::clicked, this, [this] { m_model.recheckAccess(); });
    buttons->addWidget(again);
    buttons->addStretch(1);
    card->body()->addLayout(buttons);
    m_refused = card;
    m_page->addContent(card);
}

void OverviewView::buildDisk() {
    auto* card = new Card(16, m_page);
    card->setObjectName(QStringLiteral("diskCard"));
    card->body()->setSpacing(12);
    auto* head = new QHBoxLayout;
    m_diskName = textLabel(QString(), systemFont(16, QFont::DemiBold), Theme::text(), card);
    head->addWidget(m_diskName);
    head->addStretch(1);
    m_diskFree = textLabel(QString(), bodyFont(), Theme::textSecondary(), card);
    // The text set in refreshDisk() carries bold tags, so the format is fixed to rich text instead
    // of being left to detection.
    m_diskFree->setTextFormat(Qt::RichText);
    head->addWidget(m_diskFree);
    card->body()->addLayout(head);
    m_bar = new DiskBar(card);
    card->body()->addWidget(m_bar);
    m_legend = new Legend(card);
    card->body()->addWidget(m_legend);
    auto* explore = new QPushButton(tr("Prozkoumat disk pro podrobnosti"), card);
    explore->setObjectName(QStringLiteral("explore"));
    explore->setFlat(true);
    explore->setFont(captionFont());
    explore->setCursor(Qt::PointingHandCursor);
    explore->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }")
                               .arg(Theme::accent().name()));
    connect(explore, &QAbstractButton::clicked, this, [this] { m_model.setSection(Section::storage); });
    card->body()->addWidget(explore, 0, Qt::AlignLeft);
    m_explore = explore;
    m_diskCard = card;
    m_page->addContent(card);
}

// The score card has a fixed content width and no stretch in its row, while the status card is
// added with stretch 1 and takes the remaining width.
void OverviewView::buildScore(QHBoxLayout* row) {
    auto* card = new Card(16, m_page);
    card->setObjectName(QStringLiteral("scoreCard"));
    auto* content = new QWidget(card);
    content->setFixedWidth(230);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_ring = new ScoreRing(content);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_scoreNote = textLabel(tr("Počítá se z nálezů,\nne z množství smazaných dat."), bodyFont(),
                            Theme::textSecondary(), content);
    m_scoreNote->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_scoreNote);
    m_scan = new PillButton(tr("Spustit sken"), content);
    m_scan->setObjectName(QStringLiteral("scan"));
    connect(m_scan, &QAbstractButton::clicked, this, [this] { m_model.scan(); });
    column->addWidget(m_scan, 0, Qt::AlignHCenter);
    column->addStretch(1);
    card->body()->addWidget(content, 0, Qt::AlignHCenter);
    row->addWidget(card, 0);
}

// Creates two empty holders, for the tiles and for the badges, each with its layout installed.
// refreshStatus() empties and refills them, so the layouts must exist before the first refresh.
void OverviewView::buildStatus(QHBoxLayout* row) {
    auto* card = new Card(16, m_page);
    card->setObjectName(QStringLiteral("statusCard"));
    card->body()->setSpacing(14);
    m_tiles = new QWidget(card);
    auto* tiles = new QHBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(16);
    card->body()->addWidget(m_tiles);
    m_badges = new QWidget(card);
    new QVBoxLayout(m_badges);
    m_badges->layout()->setContentsMargins(0, 0, 0, 0);
    card->body()->addWidget(m_badges);
    card->body()->addStretch(1);
    card->body()->addWidget(new SymbolLine("hand.raised",
                                           tr("Aplikace odstraní jen to, co sám vybereš a potvrdíš. Většinu věcí jde "
                                              "30 dní vrátit."),
                                           captionFont(), Theme::textSecondary(), card));
    row->addWidget(card, 1);
}

void OverviewView::refresh() {
    m_granted->setVisible(m_model.hasFDA());
    m_refused->setVisible(!m_model.hasFDA());
    refreshDisk();
    refreshScore();
    refreshStatus();
}

void OverviewView::refreshDisk() {
    m_diskCard->setVisible(m_disk.has_value());
    if (!m_disk) return;
    m_diskName->setText(m_disk->name);
    // The sizes are inserted into rich text, so they are escaped to show as plain characters.
    m_diskFree->setText(tr("<b>%1</b> volno z %2")
                            .arg(byteText(m_disk->free).toHtmlEscaped(), byteText(m_disk->total).toHtmlEscaped()));
    const std::vector<DiskPart> shown = parts();
    // The bar and the legend get the same list, so their names, sizes and colours agree.
    m_bar->setParts(shown, barScale(m_disk->total, shown));
    static_cast<Legend*>(m_legend)->setParts(shown);
    // The link to the storage section is offered while there is no storage map; once there is one,
    // the legend already shows the detailed split.
    m_explore->setVisible(!m_model.storage().has_value());
}

// Before a scan there is no score: the ring gets an empty value and the button is shown. After it
// the button gives way to the note on how the score is counted.
void OverviewView::refreshScore() {
    std::optional<int> score;
    if (m_model.scanned())
        score = KempaScore(m_model.findings(), m_model.orphanBytes(), m_model.brokenStartup()).value;
    m_ring->setScore(score);
    m_scoreNote->setVisible(score.has_value());
    m_scan->setVisible(!score);
    m_scan->setText(m_model.busy() ? tr("Skenuji…") : tr("Spustit sken"));
    // Disabled while the model is busy, so another scan cannot be started from here in the
    // meantime.
    m_scan->setEnabled(!m_model.busy());
    // The label has just changed between two texts of different length, so the layout is asked to
    // measure the button again.
    m_scan->updateGeometry();
}

// Rebuilds the two tiles and the badges from the model; the old widgets are deleted first.
void OverviewView::refreshStatus() {
    clear(m_tiles->layout());
    const std::optional<SystemStats>& stats = m_model.stats();
    const PressureLook pressure = overviewPressure(stats);
    // Used memory as a share of the total: 12 of 16 gives 0.75. The lower bound of 1 avoids a
    // division by 0, and without a sample the meter stays at 0.
    const double memory = stats ? static_cast<double>(stats->used) / static_cast<double>(std::max<std::int64_t>(stats->total, 1)) : 0;
    m_tiles->layout()->addWidget(statusTile(tr("Tlak na paměť"), pressure.label, stats ? byteText(stats->used) : QString(),
                                            memory, pressure.color, m_tiles));
    const std::vector<StartupItem>& items = m_model.startup();
    // Counts the items whose `disabled` is false. With 6 of 8 enabled the meter stands at 0.75; an
    // empty list is divided by 1 and gives 0. A broken item changes the subtitle and the colour
    // but not the meter.
    const auto enabled = std::ranges::count(items, false, &StartupItem::disabled);
    const int broken = m_model.brokenStartup();
    m_tiles->layout()->addWidget(statusTile(
        tr("Spouštěné položky"), QString::number(items.size()),
        broken == 0 ? tr("zapnuto %1").arg(enabled) : tr("%1 bez programu").arg(broken),
        static_cast<double>(enabled) / static_cast<double>(std::max<std::size_t>(items.size(), 1)),
        broken == 0 ? Theme::success() : Theme::warning(), m_tiles));

    // The badges sit in a nested row, which is why clear() has to go into inner layouts.
    clear(m_badges->layout());
    const std::optional<KempaBadges> earned = KempaBadges::fromHistory(m_model.history(), m_model.now());
    m_badges->setVisible(earned.has_value());
    // Without badges from the history the whole block stays hidden, including the two badges below
    // that do not depend on it.
    if (!earned) return;
    auto* column = static_cast<QVBoxLayout*>(m_badges->layout());
    column->setSpacing(6);
    column->addWidget(textLabel(tr("Odznaky"), systemFont(15, QFont::DemiBold), Theme::text(), m_badges));
    column->addWidget(textLabel(tr("Za pravidelný pořádek, ne za množství smazaných dat."), bodyFont(),
                                Theme::textSecondary(), m_badges));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Leftovers held back by an application without identifier may be there all the same.
    const bool noLeftovers =
        !m_model.installed().empty() && m_model.orphans().empty() && m_model.unidentifiedApps().empty();
    // Needs at least one startup item, so a list that is empty or not loaded yet does not count as
    // a safe start.
    const bool safeStart = !items.empty() && broken == 0;
    row->addWidget(new Badge(tr("7 dní v pořádku"), "flame.fill", Theme::amberGradient(), earned->weekInOrder, m_badges), 1);
    row->addWidget(new Badge(tr("Bez zbytků"), "leaf.fill", Theme::blueGradient(), noLeftovers, m_badges), 1);
    row->addWidget(new Badge(tr("Bezpečný start"), "shield.fill", Theme::tealGradient(), safeStart, m_badges), 1);
    row->addWidget(new Badge(tr("4 týdny úklidu"), "star.fill", Theme::sunsetGradient(), earned->month, m_badges), 1);
    column->addLayout(row);
}

} // namespace velmora
