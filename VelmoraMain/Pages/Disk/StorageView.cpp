#include "Pages/Disk/StorageView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/ScrollingColumn.h"
#include "Model/Model.h"
#include "Pages/Disk/ElidedLabel.h"
#include "Pages/Disk/Sunburst.h"
#include "Pages/Disk/SymbolButton.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"
#include "Support/PathText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

// Qt reads a tooltip that looks like markup as markup; a path is shown as it is.
QString plainToolTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap); }

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A list in the card look: a scroll area over a column of rows.
QVBoxLayout* listCard(QWidget* parent, QLayout* into, int stretch) {
    auto* card = new Card(4, parent);
    QVBoxLayout* column = addScrollingColumn(*card, {8, 4, 8, 4}, 4);
    if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addWidget(card, stretch);
    return column;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The 10 × 10 colour swatch of a folder row.
class Swatch : public QWidget {
public:
    Swatch(QColor color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    QColor m_color;
};

} // namespace

StorageView::StorageView(Model& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(tr("Úložiště"), this);
    fill->addWidget(page);

    auto* header = new QHBoxLayout;
    m_scan = new QPushButton(page);
    m_scan->setObjectName(QStringLiteral("scan"));
    header->addWidget(m_scan);
    m_spinner = new QProgressBar(page);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 8);
    header->addWidget(m_spinner);
    m_cancel = new QPushButton(tr("Zrušit"), page);
    m_cancel->setObjectName(QStringLiteral("cancel"));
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
    m_folderRows = listCard(pane, paneColumn, 1);
    split->addWidget(pane);
    m_chart = new Sunburst(folders);
    split->addWidget(m_chart, 1);
    m_views->addWidget(folders);
    auto* largest = new QWidget(m_views);
    auto* largestColumn = new QVBoxLayout(largest);
    largestColumn->setContentsMargins(0, 0, 0, 0);
    m_largestRows = listCard(largest, largestColumn, 1);
    m_views->addWidget(largest);
    m_body->addWidget(m_views, 1);
    m_intro = secondaryLabel(tr("Projde domovskou složku a Aplikace a ukáže, co zabírá místo. Jen čte, nic "
                                "nestahuje z iCloudu."),
                             body);
    m_body->addWidget(m_intro);
    m_body->addStretch(0);
    page->addContent(body, 1);

    connect(m_scan, &QAbstractButton::clicked, this, [this] { m_model.scanStorage(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.cancelStorageScan(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { goUp(); });
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
    connect(m_chart, &Sunburst::openFolder, this, [this](const std::string& path) { m_model.setStoragePath(path); });
    connect(m_chart, &Sunburst::goUp, this, [this] { goUp(); });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        switch (field) {
        case Model::Field::storage:
        case Model::Field::storagePath:
        case Model::Field::exclusions: rebuildLists(); refresh(); break;
        case Model::Field::storageBusy:
        case Model::Field::diskTotal:
        case Model::Field::diskFree:
        case Model::Field::busy: refresh(); break;
        default: break;
        }
    });
    rebuildLists();
    refresh();
}

std::vector<StorageItem> StorageView::currentItems() const {
    const auto& map = m_model.storage();
    if (!map) return {};
    if (const auto& path = m_model.storagePath()) {
        const auto found = map->children.find(*path);
        return found == map->children.end() ? std::vector<StorageItem>{} : found->second;
    }
    // A root the scan could not walk (missing, or no folder) has no total
    // and nothing to open, so it is not listed.
    std::vector<StorageItem> roots;
    for (const std::string& root : m_model.storageRoots())
        if (const auto total = map->totals.find(root); total != map->totals.end())
            roots.push_back({root, total->second, true, m_model.now()});
    return roots;
}

void StorageView::goUp() {
    const auto& path = m_model.storagePath();
    if (!path) return;
    const std::vector<std::string> roots = m_model.storageRoots();
    if (std::ranges::find(roots, *path) != roots.end())
        m_model.setStoragePath(std::nullopt);
    else
        m_model.setStoragePath(parentOf(*path));
}

QString StorageView::homeRelative(const std::string& path) const {
    QString text = QString::fromStdString(path);
    if (!m_model.home().empty()) text.replace(QString::fromStdString(m_model.home()), QStringLiteral("~"));
    return text;
}

void StorageView::refresh() {
    const bool busy = m_model.storageBusy();
    const auto& map = m_model.storage();
    m_scan->setText(map ? tr("Prozkoumat znovu") : tr("Prozkoumat disk"));
    m_scan->setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_cancel->setVisible(busy);
    m_free->setVisible(m_model.diskTotal() > 0);
    m_free->setText(tr("Volno %1 z %2").arg(byteText(m_model.diskFree()), byteText(m_model.diskTotal())));
    m_caption->setVisible(map.has_value());
    m_tabs->setVisible(map.has_value());
    m_views->setVisible(map.has_value());
    m_intro->setVisible(!map && !busy);
    m_body->setStretch(m_body->count() - 1, map ? 0 : 1);
    if (map)
        m_caption->setText(tr("Soubory jen v iCloudu se nepočítají (přeskočeno %1). Nepřečteno %2 složek. "
                              "Velikosti jsou přibližné.")
                               .arg(QString::number(map->skippedCloud), QString::number(map->unreadable)));
    for (QAbstractButton* button : m_trashButtons) button->setEnabled(!m_model.busy());
}

void StorageView::rebuildLists() {
    m_trashButtons.clear();
    clearLayout(m_folderRows);
    clearLayout(m_largestRows);
    const auto& path = m_model.storagePath();
    m_back->setEnabled(path.has_value());
    m_location->setText(path ? homeRelative(*path) : tr("Vše"));
    const auto& map = m_model.storage();
    const std::vector<StorageItem> items = currentItems();
    QWidget* folderHost = m_folderRows->parentWidget();
    for (std::size_t i = 0; i < items.size(); ++i) m_folderRows->addWidget(folderRow(items[i], i, folderHost));
    m_folderRows->addStretch(1);
    static const StorageChildren kNoChildren;
    m_chart->setContent(path ? QString::fromStdString(lastPathComponent(*path)) : tr("Vše"), items,
                        map ? map->children : kNoChildren, path.has_value());
    if (map) {
        const std::int64_t scale = map->largest.empty() ? 1 : map->largest.front().bytes;
        QWidget* largestHost = m_largestRows->parentWidget();
        for (const StorageItem& item : map->largest) m_largestRows->addWidget(largestRow(item, scale, largestHost));
    }
    m_largestRows->addStretch(1);
}

QWidget* StorageView::trashControl(const StorageItem& item, bool compact, QWidget* parent) {
    if (const std::optional<Refusal> refusal = m_model.pathGuard().quickRefusal(item.path))
        return new SymbolMark("lock", Theme::textSecondary(),
                              plainToolTip(tr("Jen přehled.") + QLatin1Char(' ') +
                                           QString::fromStdString(refusal->explanation())),
                              QSize(18, 18), parent);
    QAbstractButton* button = compact ? static_cast<QAbstractButton*>(new SymbolButton("trash", tr("Do koše…"), 18, parent))
                                      : new QPushButton(tr("Do koše…"), parent);
    button->setObjectName(QStringLiteral("trashItem"));
    button->setEnabled(!m_model.busy());
    connect(button, &QAbstractButton::clicked, this, [this, item] { m_model.trashStorageItem(item); });
    m_trashButtons.push_back(button);
    return button;
}

QWidget* StorageView::folderRow(const StorageItem& item, std::size_t index, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setToolTip(plainToolTip(QString::fromStdString(item.path)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(new Swatch(storagePalette()[index % storagePalette().size()], row));
    const bool top = !m_model.storagePath().has_value();
    layout->addWidget(new ElidedLabel(top ? homeRelative(item.path) : QString::fromStdString(item.name()), row), 1);
    layout->addSpacing(4);
    auto* size = secondaryLabel(byteText(item.bytes), row);
    size->setWordWrap(false);
    size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(size);
    if (item.isFolder) {
        auto* open = new SymbolButton("chevron.right", tr("Otevřít"), 18, row);
        open->setObjectName(QStringLiteral("open"));
        connect(open, &QAbstractButton::clicked, this, [this, path = item.path] { m_model.setStoragePath(path); });
        layout->addWidget(open);
    } else {
        layout->addSpacing(18 + layout->spacing());
    }
    auto* reveal = new SymbolButton("magnifyingglass", tr("Ve Finderu"), 18, row);
    connect(reveal, &QAbstractButton::clicked, this, [this, path = item.path] { m_model.workspace().reveal(path); });
    layout->addWidget(reveal);
    layout->addWidget(trashControl(item, true, row));
    return row;
}

QWidget* StorageView::largestRow(const StorageItem& item, std::int64_t scale, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("largestRow"));
    row->setToolTip(plainToolTip(QString::fromStdString(item.path)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* icon = new SymbolMark(item.isFolder ? "folder" : "doc", Theme::text(), QString(), QSize(18, 18), row);
    layout->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new ElidedLabel(QString::fromStdString(item.name()), row));
    auto* folder = new ElidedLabel(homeRelative(parentOf(item.path)), row);
    folder->setFont(captionFont());
    folder->setColor(Theme::textSecondary());
    column->addWidget(folder);
    auto* bar = new QProgressBar(row);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    // QProgressBar counts in int; the fraction is what is drawn.
    const double total = static_cast<double>(std::max({scale, item.bytes, std::int64_t{1}}));
    bar->setRange(0, 1000);
    bar->setValue(static_cast<int>(static_cast<double>(item.bytes) / total * 1000));
    column->addWidget(bar);
    layout->addLayout(column, 1);
    auto* size = new QLabel(byteText(item.bytes), row);
    size->setObjectName(QStringLiteral("size"));
    size->setTextFormat(Qt::PlainText);
    layout->addWidget(size);
    auto* reveal = new QPushButton(tr("Ve Finderu"), row);
    connect(reveal, &QAbstractButton::clicked, this, [this, path = item.path] { m_model.workspace().reveal(path); });
    layout->addWidget(reveal);
    layout->addWidget(trashControl(item, false, row));
    return row;
}

QWidget* makeStorageView(Model& model, QWidget* parent) { return new StorageView(model, parent); }

} // namespace velmora
