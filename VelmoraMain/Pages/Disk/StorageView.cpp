/*
 * Builds the storage page and keeps it in step with the Model. The buttons and the chart ask the
 * Model for a scan, a cancel or another folder; the answer comes back through Model::changed,
 * where showFolder() updates the location and the chart, and refresh() the texts, visibility and
 * stretches. The folder tab pairs a list with a Sunburst filled from the same items in m_rows.
 * Those items must be current before the chart is filled, so the rows model has to connect to the
 * Model earlier than the page does.
 */
#include "Pages/Disk/StorageView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/KeyboardFocus.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Disk/ElidedLabel.h"
#include "Pages/Disk/StorageRows.h"
#include "Pages/Disk/Sunburst.h"
#include "Theme/Theme.h"
#include "Support/PathText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

// Plain text format keeps Qt from reading markup into the text. The colour is set on a copy of the
// palette, which then has to be assigned back.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

} // namespace

// The rows model listens to the Model before the page does, so the page
// draws its chart from the rows of the same change.
StorageView::StorageView(Model& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_rows(new StorageRows(model, StorageRows::List::folders, this)) {
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(tr("Úložiště"), this);
    fill->addWidget(page);

    auto* header = new QHBoxLayout;
    // Created without a title; refresh() sets one at the end of the constructor, depending on
    // whether there is a map.
    m_scan = new QPushButton(page);
    m_scan->setObjectName(QStringLiteral("scan"));
    header->addWidget(m_scan);
    m_spinner = new QProgressBar(page);
    // Equal minimum and maximum turn QProgressBar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 8);
    header->addWidget(m_spinner);
    m_cancel = new QPushButton(tr("Zrušit"), page);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    markDiscardsWork(m_cancel);
    header->addWidget(m_cancel);
    header->addStretch(1);
    m_free = secondaryLabel(QString(), page);
    m_free->setWordWrap(false);
    header->addWidget(m_free);
    page->addContent(header);

    page->addContent(new Notices(m_model, page));

    m_caption = secondaryLabel(QString(), page);
    m_caption->setFont(captionFont());
    page->addContent(m_caption);
    // The order of the tabs must match the order of the pages added to m_views below, because the
    // tab number is used directly as the page number.
    m_tabs = new QTabBar(page);
    m_tabs->addTab(tr("Složky"));
    m_tabs->addTab(tr("Největší soubory"));
    m_tabs->setMaximumWidth(320);
    m_tabs->setDrawBase(false);
    page->addContent(m_tabs);

    // The lists take the height a scan leaves them; before the first scan
    // the filler takes it, so the introduction stays under the header.
    auto* body = new QWidget(page);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(14);
    m_views = new QStackedWidget(body);
    auto* folders = new QWidget(m_views);
    auto* split = new QHBoxLayout(folders);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(16);
    auto* pane = new QWidget(folders);
    pane->setFixedWidth(340);
    auto* paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    auto* location = new QHBoxLayout;
    auto* back = new QPushButton(tr("Zpět"), pane);
    back->setIcon(QIcon::fromTheme(QStringLiteral("go-previous-symbolic")));
    back->setObjectName(QStringLiteral("back"));
    m_back = back;
    location->addWidget(m_back);
    m_location = new ElidedLabel(QString(), pane);
    location->addWidget(m_location, 1);
    paneColumn->addLayout(location);
    m_folderList = new RowListView(pane);
    m_folderList->setObjectName(QStringLiteral("folders"));
    // Lets the view measure one row for the rest, which holds because the painter's sizeHint()
    // ignores the index.
    m_folderList->setUniformItemSizes(true);
    // The rows' own gap stands above each row; below the last one the same.
    m_folderList->setBottomMargin(4);
    m_folderList->setModel(m_rows);
    m_folderList->setItemDelegate(new StorageRowPainter(m_folderList));
    paneColumn->addWidget(rowListCard(m_folderList, pane), 1);
    split->addWidget(pane);
    m_chart = new Sunburst(folders);
    split->addWidget(m_chart, 1);
    m_views->addWidget(folders);
    auto* largest = new RowListView(m_views);
    largest->setObjectName(QStringLiteral("largest"));
    largest->setUniformItemSizes(true);
    largest->setBottomMargin(4);
    // The second list has a rows model of its own, deleted together with its view. It follows the
    // Model by itself, so showFolder() and refresh() do not deal with it.
    largest->setModel(new StorageRows(model, StorageRows::List::largest, largest));
    largest->setItemDelegate(new LargestRowPainter(largest));
    m_views->addWidget(rowListCard(largest, m_views));
    m_body->addWidget(m_views, 1);
    m_intro = secondaryLabel(tr("Projde domovskou složku a Aplikace a ukáže, co zabírá místo. Jen čte, nic "
                                "nestahuje z iCloudu."),
                             body);
    m_body->addWidget(m_intro);
    // The filler. refresh() finds it as the last item of m_body, so a widget added after it would
    // get its stretch instead.
    m_body->addStretch(0);
    page->addContent(body, 1);

    connect(m_scan, &QAbstractButton::clicked, this, [this] { m_model.scanStorage(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.cancelStorageScan(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { goUp(); });
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
    // The path goes to the Model and not straight to the chart, so the list, the location and the
    // chart change together.
    connect(m_chart, &Sunburst::openFolder, this, [this](const std::string& path) { m_model.setStoragePath(path); });
    connect(m_chart, &Sunburst::goUp, this, [this] { goUp(); });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        switch (field) {
        case Model::Field::storage:
        case Model::Field::storagePath: showFolder(); refresh(); break;
        // The scan state and the disk figures do not affect the chart, so it is not filled again
        // for them.
        case Model::Field::storageBusy:
        case Model::Field::diskTotal:
        case Model::Field::diskFree: refresh(); break;
        default: break;
        }
    });
    // The first fill is done by hand, since the connection above brings just later changes. m_rows
    // has already loaded its items in its own constructor.
    showFolder();
    refresh();
}

// A reference into the rows model: the next reload() replaces its contents, so items needed across
// a change have to be copied.
const std::vector<StorageItem>& StorageView::currentItems() const { return m_rows->items(); }

// Goes one folder up, or from a scan root back to the list of roots. With the root "/Users/a", the
// path "/Users/a/b" leads to "/Users/a", and from there to no path. At the top level it does
// nothing.
void StorageView::goUp() {
    const auto& path = m_model.storagePath();
    if (!path) return;
    const std::vector<std::string> roots = m_model.storageRoots();
    // Roots are tested first: cutting the last part off "/Users/a" would give "/Users", a folder
    // above the scan root.
    if (std::ranges::find(roots, *path) != roots.end())
        m_model.setStoragePath(std::nullopt);
    else
        m_model.setStoragePath(storageParent(*path));
}

// Without a map and without a scan the introduction shows; during a first scan neither it nor the
// lists do; with a map the lists show, whether or not a scan is running.
void StorageView::refresh() {
    const bool busy = m_model.storageBusy();
    const auto& map = m_model.storage();
    m_scan->setText(map ? tr("Prozkoumat znovu") : tr("Prozkoumat disk"));
    m_scan->setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_cancel->setVisible(busy);
    // Without a disk total above 0 there is no meaningful figure to show, so the label is hidden.
    m_free->setVisible(m_model.diskTotal() > 0);
    m_free->setText(tr("Volno %1 z %2").arg(byteText(m_model.diskFree()), byteText(m_model.diskTotal())));
    m_caption->setVisible(map.has_value());
    m_tabs->setVisible(map.has_value());
    m_views->setVisible(map.has_value());
    m_intro->setVisible(!map && !busy);
    // Addresses the filler by its place at the end. It takes the free height while there is no map
    // and gives it up to the lists once there is one.
    m_body->setStretch(m_body->count() - 1, map ? 0 : 1);
    // The counts come from the map, so the text can be set just when there is one; otherwise the
    // caption is hidden anyway.
    if (map)
        m_caption->setText(tr("Soubory jen v iCloudu se nepočítají (přeskočeno %1). Nepřečteno %2 složek. "
                              "Velikosti jsou přibližné.")
                               .arg(QString::number(map->skippedCloud), QString::number(map->unreadable)));
}

// Reads currentItems(), so m_rows must have reloaded for the same change first. Without a path the
// page is at the list of roots: the back button is off and both titles read "Vše".
void StorageView::showFolder() {
    const auto& path = m_model.storagePath();
    m_back->setEnabled(path.has_value());
    m_location->setText(path ? storageShownPath(*path, m_model.home()) : tr("Vše"));
    const auto& map = m_model.storage();
    // Given to the chart while there is no map. It is static, so the reference passed stays valid
    // after this function returns.
    static const StorageMap kNoMap;
    m_chart->setContent(path ? QString::fromStdString(lastPathComponent(*path)) : tr("Vše"), currentItems(),
                        map ? *map : kNoMap, path.has_value());
}

QWidget* makeStorageView(Model& model, QWidget* parent) { return new StorageView(model, parent); }

} // namespace velmora
