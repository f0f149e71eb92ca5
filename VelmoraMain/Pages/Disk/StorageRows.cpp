/*
 * Feeds and paints the storage page's two lists. Model::changed makes StorageRows rebuild its
 * items from the storage map or repaint them, and the painters read a row back through data() and
 * its roles. Painting, hit testing, key targets and tooltips use the same rect functions, so what
 * is drawn and what reacts stay in one place. A click goes the other way: editorEvent() finds the
 * part hit and calls open(), reveal() or trash(), which check the row number again and pass the
 * path or item on. Locks are worked out on demand and cached beside the items, row for row.
 */
#include "Pages/Disk/StorageRows.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/RowList.h"
#include "Controls/Symbol.h"
#include "Model/Model.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <string_view>

namespace velmora {
namespace {

// The column the rows stand in: 8 pixels from the card's inner edge, 4
// between rows; inside a row its parts 8 apart, as the widget rows were.
constexpr int kStorageSide = 8;
// The gap is part of the row itself, at its top: sizeHint() adds it and storageBox() takes it off
// again, so both must use this constant.
constexpr int kStorageGap = 4;
constexpr int kStorageSpacing = 8;
constexpr int kIconSide = 18;
constexpr int kSwatchSide = 10;
// Free space between the name's area and the size label: 4 + 8 = 12 pixels.
constexpr int kNameToSize = 4 + kStorageSpacing;

// Qt reads a tooltip that looks like markup as markup; a path is shown as it is.
QString plainStorageTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap); }

// A row without its gap: 2 pixels above and below its parts.
QRect storageBox(const QRect& row) { return row.adjusted(kStorageSide, kStorageGap + 2, -kStorageSide, -2); }

// A part of `size` centred across the box's height, as a row layout places it.
QRect across(const QRect& box, int left, QSize size) {
    // Integer division puts an odd pixel below the part. In a box 18 high, a part 10 high starts 4
    // below the top and one 15 high starts 1 below it.
    return {left, box.top() + (box.height() - size.height()) / 2, size.width(), size.height()};
}

// Icon slots are counted from the right edge, 0 being the last, and are 18 + 8 = 26 pixels apart.
// For a row 340 wide from x 0 the box ends at 332, so slots 0, 1 and 2 start at 314, 288 and 262.
QRect iconAt(const QRect& row, int fromRight) {
    const QRect box = storageBox(row);
    // QRect::right() is left + width - 1, so 1 is added to get the true edge.
    const int right = box.right() + 1 - fromRight * (kIconSide + kStorageSpacing);
    return across(box, right - kIconSide, {kIconSide, kIconSide});
}

// The size a label takes for `text`, as QLabel measures it.
QSize labelSize(const QString& text, const QFontMetrics& metrics) {
    // The 2000-pixel square is just room to measure in; the text is kept on a single line and
    // aligned, not wrapped.
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextSingleLine, text).size();
}

// A symbol that takes no clicks (the lock, the file's kind): 0.85 of its square, centred.
void paintMark(QPainter& painter, const QRect& square, std::string_view symbol, const QColor& color) {
    // An 18-pixel square gives a side of 15.3 and a margin of 1.35, hence the floating-point rect.
    const double side = std::min(square.width(), square.height()) * 0.85;
    const QPointF corner(square.left() + (square.width() - side) / 2, square.top() + (square.height() - side) / 2);
    paintSymbol(painter, QRectF(corner, QSizeF(side, side)), symbol, color);
}

// The largest files' rows: 8 pixels from the card's inner edge, 4 between
// rows, 2 above and below a row's parts, the style's 6 between them, and 2
// between the lines of the text column, as the widget rows were.
constexpr int kLargestSide = 8;
constexpr int kLargestRowGap = 4;
constexpr int kLargestSpacing = 6;
constexpr int kLargestLines = 2;
constexpr int kBarHeight = 4;

// One function per title, so the width measured in the rect functions and the text drawn in
// paint() cannot drift apart. tr() runs at each call and so follows the translator installed at
// that time.
QString revealText() { return LargestRowPainter::tr("Ve Finderu"); }
QString trashText() { return LargestRowPainter::tr("Do koše…"); }

QRect largestBox(const QRect& row) { return row.adjusted(kLargestSide, kLargestRowGap + 2, -kLargestSide, -2); }

// The text column: the name, the folder holding the item, the bar.
int largestColumnHeight(const QFont& font) {
    // With a name line of 16 and a caption line of 13 this is 16 + 2 + 13 + 2 + 4 = 37. paint()
    // stacks the parts with the same constants, so a new line or gap has to be added in both
    // places.
    return QFontMetrics(font).height() + kLargestLines + QFontMetrics(captionFont()).height() + kLargestLines +
           kBarHeight;
}

} // namespace

// Works on the text alone, without looking at the disk: "/Users/a/b" gives "/Users/a", "/Users"
// gives "/" and "b" gives an empty string. The slash at position 0 is a case of its own because
// cutting there would leave nothing.
std::string storageParent(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

QString storageShownPath(const std::string& path, const std::string& home) {
    QString text = QString::fromStdString(path);
    // An empty home is skipped: QString::replace() with an empty search text would insert "~"
    // around each character.
    if (!home.empty()) text.replace(QString::fromStdString(home), QStringLiteral("~"));
    return text;
}

// m_guard is taken from the model before the first reload(), so lockOf() can dereference it from
// the first row drawn. The constructor fills the rows itself because the connection made here
// brings just later changes.
StorageRows::StorageRows(Model& model, List list, QObject* parent)
    : QAbstractListModel(parent), m_model(model), m_list(list), m_guard(model.pathGuard()) {
    reload();
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        switch (field) {
        case Model::Field::storage: reload(); break;
        // The largest files do not depend on the folder shown, so their list is spared a reset
        // that would throw away the view's state.
        case Model::Field::storagePath:
            if (m_list == List::folders) reload();
            break;
        // The items stay, but a cached refusal may no longer hold. The guard is fetched anew and
        // the locks are forgotten before the repaint, which asks for them again through lockOf().
        case Model::Field::exclusions:
            m_guard = m_model.pathGuard();
            m_locks.assign(m_items.size(), std::nullopt);
            repaintAll();
            break;
        // busy changes what enabledRole answers and nothing else here, so the cached locks are
        // kept.
        case Model::Field::busy: repaintAll(); break;
        default: break;
        }
    });
}

// Rebuilds the whole list inside a model reset, which tells views to drop their indexes before
// m_items changes. Without a map both kinds of list end up empty.
void StorageRows::reload() {
    beginResetModel();
    m_items.clear();
    const auto& map = m_model.storage();
    const auto& path = m_model.storagePath();
    // True for the folder list while no folder is open; data() then shows paths in place of names.
    m_top = m_list == List::folders && !path.has_value();
    if (m_list == List::largest) {
        if (map) m_items = map->largest;
        // The front item is taken as the largest, so its bar has the full length. An empty list
        // gets 1, which keeps the scale above zero.
        m_scale = m_items.empty() ? 1 : m_items.front().bytes;
    } else if (map && path) {
        m_items = map->children(*path);
    } else if (map) {
        // A root the scan could not walk (missing, or no folder) has no total
        // and nothing to open, so it is not listed.
        for (const std::string& root : m_model.storageRoots())
            if (const auto total = map->total(root)) m_items.push_back({root, *total, true, m_model.now()});
    }
    // One unknown lock per item: lockOf() indexes m_locks by row without a range check, so both
    // vectors must have the same length before the reset ends and views ask for data.
    m_locks.assign(m_items.size(), std::nullopt);
    endResetModel();
}

// An empty list has no first or last index to report. Naming the two roles tells views that the
// texts and sizes are unchanged.
void StorageRows::repaintAll() {
    if (!m_items.empty()) emit dataChanged(index(0), index(rowCount() - 1), {lockedRole, enabledRole});
}

// A flat list: a valid parent has no children, as Qt expects of a list model.
int StorageRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

// The two optionals mean different things: the outer one is empty until the row has been asked
// about, the inner one is empty when the guard does not refuse the path. An item without a lock is
// therefore checked once as well, not at each repaint. The reference points into m_locks and holds
// until reload() or a change of exclusions reassigns that vector. The row must be in range.
const std::optional<QString>& StorageRows::lockOf(std::size_t row) const {
    if (!m_locks[row]) {
        std::optional<QString> lock;
        if (const std::optional<Refusal> refusal = m_guard->quickRefusal(m_items[row].path))
            lock = plainStorageTip(tr("Jen přehled.") + QLatin1Char(' ') +
                                   QString::fromStdString(refusal->explanation()));
        m_locks[row] = std::move(lock);
    }
    return *m_locks[row];
}

QVariant StorageRows::data(const QModelIndex& index, int role) const {
    // Turns away an invalid index and a row past the end before m_items and m_locks are indexed
    // unchecked.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const StorageItem& item = m_items[row];
    switch (role) {
    case Qt::DisplayRole:
        // Scan roots show their path with home as "~"; inside a folder and among the largest files
        // the name is shown.
        return m_top ? storageShownPath(item.path, m_model.home()) : QString::fromStdString(item.name());
    case Qt::ToolTipRole: return plainStorageTip(QString::fromStdString(item.path));
    case pathRole: return QString::fromStdString(item.path);
    case bytesRole: return byteText(item.bytes);
    case colorRole:
        // Colours repeat when the rows outnumber the palette: with 8 entries, row 9 takes entry 1.
        if (m_list == List::folders) return storagePalette()[row % storagePalette().size()];
        return {};
    case folderRole: return item.isFolder;
    case lockedRole:
        // An item without a lock falls through to an invalid QVariant. The painters test
        // isValid(), not the text, to tell the two apart.
        if (const std::optional<QString>& lock = lockOf(row)) return *lock;
        return {};
    case enabledRole: return !m_model.busy();
    case placeRole:
        if (m_list == List::largest) return storageShownPath(storageParent(item.path), m_model.home());
        return {};
    case barRole: {
        if (m_list == List::folders) return {};
        // The bar the widget rows drew: a QProgressBar of 0 to 1000.
        const double total = static_cast<double>(std::max({m_scale, item.bytes, std::int64_t{1}}));
        // total is the largest of the scale, this item's size and 1, so there is no division by
        // zero and the result stays at or below 1000. With a scale of 4000 bytes an item of 1000
        // gives 250; the cast cuts off fractions.
        return static_cast<int>(static_cast<double>(item.bytes) / total * 1000);
    }
    default: return {};
    }
}

// Enabled but not selectable: the rows react through their icons and buttons and have no
// selection.
Qt::ItemFlags StorageRows::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void StorageRows::open(int row) const {
    if (row < 0 || row >= rowCount() || !m_items[static_cast<std::size_t>(row)].isFolder) return;
    // A copy: the new folder's rows replace the items.
    const std::string path = m_items[static_cast<std::size_t>(row)].path;
    // The rows are not touched here; they follow when the model reports a change of storagePath
    // and reload() runs.
    m_model.setStoragePath(path);
}

void StorageRows::reveal(int row) const {
    if (row >= 0 && row < rowCount()) m_model.workspace().reveal(m_items[static_cast<std::size_t>(row)].path);
}

// Checks busy and the lock again at the moment of the click, because both painters pass a click on
// even when the icon or button is drawn disabled. An empty lockOf() means the guard does not
// refuse the path.
void StorageRows::trash(int row) const {
    if (row >= 0 && row < rowCount() && !m_model.busy() && !lockOf(static_cast<std::size_t>(row)))
        m_model.trashStorageItem(m_items[static_cast<std::size_t>(row)]);
}

// The slot is kept free in a file's row too, so the size labels of files and folders end at the
// same x.
QRect StorageRowPainter::openRect(const QRect& row) { return iconAt(row, 2); }

QRect StorageRowPainter::revealRect(const QRect& row) { return iconAt(row, 1); }

QRect StorageRowPainter::trashRect(const QRect& row) { return iconAt(row, 0); }

// Adds to what RowPainter::keys() gives, using the same rects editorEvent() tests. The trash icon
// is listed while the app is busy as well; trash() then does nothing.
RowKeys StorageRowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    RowKeys keys = RowPainter::keys(option, index);
    if (index.data(StorageRows::folderRole).toBool()) keys.buttons << openRect(option.rect);
    keys.buttons << revealRect(option.rect);
    if (!index.data(StorageRows::lockedRole).isValid()) keys.buttons << trashRect(option.rect);
    return keys;
}

// storageBox() takes off exactly the 4 + 2 + 2 added here: with text up to 18 high the row is 26
// and the box 18. The text is measured on "0" and not on the row's own, so rows share one height,
// which the view's uniform item sizes need.
QSize StorageRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int text = std::max(option.fontMetrics.height(), labelSize(QStringLiteral("0"), option.fontMetrics).height());
    return {option.rect.width(), kStorageGap + 2 + std::max(kIconSide, text) + 2};
}

// Lays the row out from the right: the icon slots, then the size, and the name gets what is left.
// The outer save() and restore() hand the painter back unchanged for the next row.
void StorageRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    // The view's painter smooths pixmaps. The icons are pixmaps placed at
    // fractions of a pixel, which the widget rows drew unsmoothed.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect box = storageBox(option.rect);
    const QFontMetrics& metrics = option.fontMetrics;

    // A second save keeps antialiasing, the missing pen and the swatch's brush away from the text
    // drawn after it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(index.data(StorageRows::colorRole).value<QColor>());
    painter->drawRoundedRect(QRectF(across(box, box.left(), {kSwatchSide, kSwatchSide})), 3, 3);
    painter->restore();

    const QString bytes = index.data(StorageRows::bytesRole).toString();
    const QSize sizeLabel = labelSize(bytes, metrics);
    const QRect size = across(box, openRect(option.rect).left() - kStorageSpacing - sizeLabel.width(), sizeLabel);
    painter->setFont(option.font);
    painter->setPen(Theme::textSecondary());
    painter->drawText(size, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, bytes);

    const int nameLeft = box.left() + kSwatchSide + kStorageSpacing;
    // For a row 340 wide from x 0 and a size label of 60, the size starts at 262 - 8 - 60 = 194
    // and the name at 8 + 10 + 8 = 26, which leaves 194 - 12 - 26 = 156. A very narrow row would
    // give a negative width, hence the floor of 0.
    const int nameWidth = std::max(0, size.left() - kNameToSize - nameLeft);
    painter->setPen(Theme::text());
    painter->drawText(across(box, nameLeft, {nameWidth, metrics.height()}), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(option.font).elidedText(index.data().toString(), Qt::ElideMiddle, nameWidth));

    // Draws into the middle of the square: 1.8 pixels off each side of 18 leave 14.4. The opacity
    // goes back to 1.0 so that a dimmed icon does not dim what is drawn next.
    const auto icon = [&](const QRect& square, std::string_view symbol, bool enabled) {
        painter->setOpacity(enabled ? 1.0 : 0.4);
        const double inset = kIconSide * 0.1;
        paintSymbol(*painter, QRectF(square).adjusted(inset, inset, -inset, -inset), symbol, Theme::text());
        painter->setOpacity(1.0);
    };
    if (index.data(StorageRows::folderRole).toBool()) icon(openRect(option.rect), "chevron.right", true);
    icon(revealRect(option.rect), "magnifyingglass", true);
    const QRect trash = trashRect(option.rect);
    // The lock takes the trash icon's slot, where helpEvent() looks for its reason.
    if (index.data(StorageRows::lockedRole).isValid()) {
        paintMark(*painter, trash, "lock", Theme::textSecondary());
    } else {
        icon(trash, "trash", index.data(StorageRows::enabledRole).toBool());
    }
    painter->restore();
}

// Tries the icons one after another. A true isClick() runs the action; otherwise swallowed says
// that the event is used up, and the later icons are not tried. If neither happens, false leaves
// the event to the view.
bool StorageRowPainter::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // The cast is unchecked, so the view's model must be a StorageRows itself, not a proxy over
    // one.
    const auto* rows = static_cast<const StorageRows*>(model);
    bool swallowed = false;
    if (index.data(StorageRows::folderRole).toBool() && isClick(event, openRect(option.rect), &swallowed)) {
        rows->open(index.row());
        return true;
    }
    if (swallowed) return true;
    if (isClick(event, revealRect(option.rect), &swallowed)) {
        rows->reveal(index.row());
        return true;
    }
    if (swallowed) return true;
    // A disabled icon takes the click and does nothing, as a disabled button does.
    if (!index.data(StorageRows::lockedRole).isValid() && isClick(event, trashRect(option.rect), &swallowed)) {
        rows->trash(index.row());
        return true;
    }
    return swallowed;
}

// Starts from the path and replaces it where the cursor is over an icon or the lock. The open slot
// counts for folders alone; in a file's row the path stays there.
bool StorageRowPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = index.data(Qt::ToolTipRole).toString();
    const QVariant locked = index.data(StorageRows::lockedRole);
    if (index.data(StorageRows::folderRole).toBool() && openRect(option.rect).contains(event->pos()))
        tip = tr("Otevřít");
    else if (revealRect(option.rect).contains(event->pos()))
        tip = tr("Ve Finderu");
    else if (trashRect(option.rect).contains(event->pos()))
        tip = locked.isValid() ? locked.toString() : tr("Do koše…");
    // Given option.rect, Qt hides the tip once the cursor leaves the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

// The width depends on locked: 18 pixels for the lock, otherwise the button's own width. Callers
// must pass the row's real state, or drawing and hit testing would disagree.
QRect LargestRowPainter::trashRect(const QRect& row, bool locked, const QWidget* widget) {
    const QRect box = largestBox(row);
    const QSize size = locked ? QSize(kIconSide, kIconSide) : pushButtonSize(trashText(), widget);
    return across(box, box.right() + 1 - size.width(), size);
}

// Hangs on the left edge of trashRect() and so moves with the lock. In a row 600 wide from x 0 the
// box ends at 592: beside a lock this button ends at 592 - 18 - 6 = 568, beside a trash button 80
// wide at 506.
QRect LargestRowPainter::revealRect(const QRect& row, bool locked, const QWidget* widget) {
    const QSize size = pushButtonSize(revealText(), widget);
    return across(largestBox(row), trashRect(row, locked, widget).left() - kLargestSpacing - size.width(), size);
}

RowKeys LargestRowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    RowKeys keys = RowPainter::keys(option, index);
    const bool locked = index.data(StorageRows::lockedRole).isValid();
    keys.buttons << revealRect(option.rect, locked, option.widget);
    if (!locked) keys.buttons << trashRect(option.rect, locked, option.widget);
    return keys;
}

// Counts both buttons and the lock whether or not this row shows them, so the height does not
// depend on the index. A tallest part of 37 gives 4 + 2 + 37 + 2 = 45.
QSize LargestRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int trash = pushButtonSize(trashText(), option.widget).height();
    const int reveal = pushButtonSize(revealText(), option.widget).height();
    const int size = labelSize(QStringLiteral("0"), option.fontMetrics).height();
    const int parts = std::max({largestColumnHeight(option.font), trash, reveal, kIconSide, size});
    return {option.rect.width(), kLargestRowGap + 2 + parts + 2};
}

// Places the parts from the right, like the folder list: the trash button or lock, the reveal
// button, the size, then the text column in the remaining width.
void LargestRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    // As in the folder list: the symbols are pixmaps the widget rows drew unsmoothed.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect box = largestBox(option.rect);
    const bool locked = index.data(StorageRows::lockedRole).isValid();
    const QRect trash = trashRect(option.rect, locked, option.widget);
    const QRect reveal = revealRect(option.rect, locked, option.widget);

    paintMark(*painter, across(box, box.left(), {kIconSide, kIconSide}),
              index.data(StorageRows::folderRole).toBool() ? "folder" : "doc", Theme::text());

    // The size fills the row's height, as a label stretched by the row layout.
    const QString bytes = index.data(StorageRows::bytesRole).toString();
    const int sizeWidth = labelSize(bytes, option.fontMetrics).width();
    const QRect size(reveal.left() - kLargestSpacing - sizeWidth, box.top(), sizeWidth, box.height());
    painter->setFont(option.font);
    painter->setPen(Theme::text());
    painter->drawText(size, Qt::AlignLeft | Qt::AlignVCenter, bytes);

    const int left = box.left() + kIconSide + kLargestSpacing;
    const int width = std::max(0, size.left() - kLargestSpacing - left);
    const QFont caption = captionFont();
    const int nameHeight = option.fontMetrics.height();
    const int captionHeight = QFontMetrics(caption).height();
    // The column is centred as one block; the folder line and the bar then follow below the name
    // with 2 pixels between them.
    const QRect column = across(box, left, {width, largestColumnHeight(option.font)});
    painter->drawText(QRect(left, column.top(), width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(option.font).elidedText(index.data().toString(), Qt::ElideMiddle, width));
    const int placeTop = column.top() + nameHeight + kLargestLines;
    painter->setFont(caption);
    painter->setPen(Theme::textSecondary());
    painter->drawText(QRect(left, placeTop, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(caption).elidedText(index.data(StorageRows::placeRole).toString(),
                                                        Qt::ElideMiddle, width));
    const QRect bar(left, placeTop + captionHeight + kLargestLines, width, kBarHeight);
    // The maximum of 1000 matches the thousandths that barRole answers.
    paintProgressBar(painter, bar, index.data(StorageRows::barRole).toInt(), 1000, option.widget);

    // The painter still has the caption font from the folder line, so the row's font is put back
    // before the buttons.
    painter->setFont(option.font);
    paintPushButton(painter, reveal, revealText(), true, option.widget);
    if (locked)
        paintMark(*painter, trash, "lock", Theme::textSecondary());
    else
        paintPushButton(painter, trash, trashText(), index.data(StorageRows::enabledRole).toBool(), option.widget);
    painter->restore();
}

// Works like the folder list's handler, but reads the lock first because both button rects depend
// on it. The lock itself is not tested for clicks, so it starts no action.
bool LargestRowPainter::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    const auto* rows = static_cast<const StorageRows*>(model);
    const bool locked = index.data(StorageRows::lockedRole).isValid();
    bool swallowed = false;
    if (isClick(event, revealRect(option.rect, locked, option.widget), &swallowed)) {
        rows->reveal(index.row());
        return true;
    }
    if (swallowed) return true;
    // A disabled button takes the click and does nothing, as a disabled button does.
    if (!locked && isClick(event, trashRect(option.rect, locked, option.widget), &swallowed)) {
        rows->trash(index.row());
        return true;
    }
    return swallowed;
}

// The buttons carry their titles, so the lock alone needs a tip of its own. trashRect() can be
// asked with true because the test before it has already found the row locked.
bool LargestRowPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QVariant locked = index.data(StorageRows::lockedRole);
    const bool onLock = locked.isValid() && trashRect(option.rect, true, option.widget).contains(event->pos());
    QToolTip::showText(event->globalPos(), onLock ? locked.toString() : index.data(Qt::ToolTipRole).toString(),
                       view->viewport(), option.rect);
    return true;
}

} // namespace velmora
