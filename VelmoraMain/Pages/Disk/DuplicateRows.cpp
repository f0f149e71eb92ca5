/*
 * Flattens the duplicate report into list rows and draws each row with its switch, text and reveal
 * button. The model half stores indexes into the report, not text, so a new report has to go
 * through a reset before its rows are read. The painter half learns about a row through data
 * roles, and the same rectangle helpers place the switch and the button for painting, clicks,
 * tooltips and keyboard, which keeps them aligned. A click on the switch ends in setData(), which
 * passes the wish to the Model; the repaint comes back through the Model's change signal.
 */
#include "Pages/Disk/DuplicateRows.h"

#include "Controls/ByteText.h"
#include "Controls/DateText.h"
#include "Controls/Fonts.h"
#include "Controls/HomeRelative.h"
#include "Controls/RowList.h"
#include "Controls/Symbol.h"
#include "Model/Model.h"
#include "Scanners/DuplicateScanner.h"
#include "Services/Workspace.h"
#include "Support/PathText.h"
#include "Theme/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace velmora {
namespace {

// The column the rows stand in: 8 pixels from the card's inner edge, 4 between rows.
constexpr int kDupSide = 8;
// The gap belongs to the row's own height, at its top, so sizeHint() and the drawing code must
// both count it.
constexpr int kDupGap = 4;
constexpr int kLockSide = 18;
constexpr int kRevealSide = 18;
constexpr int kDupSpacing = 6;  // between a row's parts, as the style's row layout spaces them

// An index that answers no kind reads as 0 here, which is Kind::header, so file actions stay off
// for it.
DuplicateRows::Kind duplicateKindOf(const QModelIndex& index) {
    return static_cast<DuplicateRows::Kind>(index.data(DuplicateRows::kindRole).toInt());
}

// Why a copy that has another name takes no tick: moving it frees nothing.
QString dataStaysText() { return DuplicateRows::tr("Data zůstávají pod jiným názvem."); }

// A copy's row without its gap: the switch, the two lines and the button.
QRect fileBox(const QRect& row) { return row.adjusted(kDupSide, kDupGap + 2, -kDupSide, -2); }

} // namespace

// The first rebuild() needs no reset signals because no view can be attached yet; it picks up a
// report that already exists.
DuplicateRows::DuplicateRows(Model& model, QObject* parent) : QAbstractListModel(parent), m_model(model) {
    rebuild();
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        switch (field) {
        case Model::Field::duplicates:
            // Views must let go of their indexes before m_rows is replaced, so rebuild() stands
            // between the two reset calls.
            beginResetModel();
            rebuild();
            endResetModel();
            break;
        // The rows stay; what they show of the selection and the guard changes.
        case Model::Field::dupSelected:
        case Model::Field::busy:
        case Model::Field::exclusions: repaintAll(); break;
        default: break;
        }
    });
}

// Groups of 3 and 2 copies give seven rows: header, three files, header, two files. Without a
// report the list stays empty.
void DuplicateRows::rebuild() {
    m_rows.clear();
    const auto& report = m_model.duplicates();
    if (!report) return;
    const std::size_t shown = std::min(report->groups.size(), DuplicateScanner::kShownGroups);
    for (std::size_t g = 0; g < shown; ++g) {
        // The file index 0 is only a filler in a header; pathAt() turns headers away by their kind
        // before it looks at that index.
        m_rows.push_back({Kind::header, g, 0});
        for (std::size_t f = 0; f < report->groups[g].files.size(); ++f) m_rows.push_back({Kind::file, g, f});
    }
    // The test is strictly greater, so a report with exactly kShownGroups groups gets no closing
    // row.
    if (report->groups.size() > DuplicateScanner::kShownGroups) m_rows.push_back({Kind::more, 0, 0});
}

// The roles named are those that depend on the selection, the guard or a run; name and detail text
// stay as they are. An empty list has no first and last index to report, hence the check.
void DuplicateRows::repaintAll() {
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1),
                         {Qt::CheckStateRole, lockedRole, enabledRole, switchTipRole});
}

int DuplicateRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// The pointer leads into the report's own string, so it holds only as long as that report does.
// Headers, the closing row and indexes outside the report give null.
const std::string* DuplicateRows::pathAt(const Row& row) const {
    const auto& report = m_model.duplicates();
    if (row.kind != Kind::file || !report || row.group >= report->groups.size()) return nullptr;
    const DuplicateGroup& group = report->groups[row.group];
    return row.file < group.files.size() ? &group.files[row.file].path : nullptr;
}

QVariant DuplicateRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    // The kind comes from m_rows alone and is answered before the report is looked at, so the
    // painter can pick its branch even when there is no report.
    if (role == kindRole) return static_cast<int>(row.kind);
    const auto& report = m_model.duplicates();
    if (!report) return {};
    if (row.kind == Kind::more) {
        if (role == Qt::DisplayRole)
            return tr("Zobrazeno 500 největších skupin z %1.").arg(QString::number(report->groups.size()));
        return {};
    }
    // The indexes are used unchecked from here on: they fit because rebuild() took them from this
    // same report. Changing the report's groups without a reset would break that.
    const DuplicateGroup& group = report->groups[row.group];
    if (row.kind == Kind::header) {
        if (role == firstRole) return row.group == 0;
        if (role != Qt::DisplayRole) return {};
        // A copy's space on disk, as the selection and the plan measure it, not its length.
        const DuplicateFile* first = group.files.empty() ? nullptr : &group.files.front();
        // The size is that of one copy, not the group's total, and the first file lends its name
        // to the group. Passing all values in one arg() call keeps a "%1" inside a file name from
        // being replaced.
        return tr("%1× %2 · %3")
            .arg(QString::number(group.files.size()), byteText(first ? first->allocatedBytes : 0),
                 QString::fromStdString(first ? lastPathComponent(first->path) : std::string()));
    }
    const DuplicateFile& file = group.files[row.file];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(lastPathComponent(file.path));
    case Qt::ToolTipRole: return QString::fromStdString(file.path);
    case detailRole: {
        const QString detail =
            tr("%1 · změněno %2").arg(homeRelative(parentPath(file.path), m_model.home()), dayText(file.modified));
        // A link count of 2 or more means the same data has another name on disk, so the note is
        // added after the date.
        return file.links > 1 ? detail + QStringLiteral(" · ") + dataStaysText() : detail;
    }
    case lockedRole:
        // A valid value is itself the sign of a lock: painting, keys, clicks and tooltips test
        // isValid() on this role, so an allowed copy must answer with an empty QVariant.
        if (const std::optional<Refusal> refusal = m_model.pathGuard().quickRefusal(file.path))
            return tr("Jen přehled.") + QLatin1Char(' ') + QString::fromStdString(refusal->explanation());
        return {};
    case Qt::CheckStateRole:
        if (m_model.pathGuard().quickRefusal(file.path)) return {};
        return m_model.dupSelected().contains(file.path) ? Qt::Checked : Qt::Unchecked;
    case enabledRole: return m_model.mayToggleDuplicate(group, file.path);
    case switchTipRole: {
        // The last copy says so even while a run holds every switch.
        const Model::Paths& chosen = m_model.dupSelected();
        const PathGuard guard = m_model.pathGuard();
        // Counts the copies that would remain, including one that is chosen but refused by the
        // guard. Of three allowed copies with two chosen, the count is 1 and the third is told
        // that one copy must stay; with one chosen it is 2 and the other two may go.
        const auto unselected = std::ranges::count_if(group.files, [&](const DuplicateFile& other) {
            return !chosen.contains(other.path) || guard.quickRefusal(other.path).has_value();
        });
        // The order matters: a chosen copy skips both reasons for refusal, and a second name on
        // disk is given as the reason before the last-copy rule.
        if (chosen.contains(file.path)) return tr("Přesunout do koše");
        if (file.links > 1) return dataStaysText();
        return unselected < 2 ? tr("Jedna kopie musí zůstat.") : tr("Přesunout do koše");
    }
    default: return {};
    }
}

bool DuplicateRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const std::string* path = pathAt(row);
    // A non-null path also proves that the report and the group exist, so both can be dereferenced
    // below.
    if (!path) return false;
    const bool on = value.toInt() == Qt::Checked;
    // The model notifies the selection; the rows on screen repaint from it.
    m_model.setDuplicateSelected(m_model.duplicates()->groups[row.group], *path, on);
    // The answer is read from the selection after the call: false when the Model refused the
    // change, true also when the copy already was in the state asked for.
    return m_model.dupSelected().contains(*path) == on;
}

Qt::ItemFlags DuplicateRows::flags(const QModelIndex& index) const {
    // Only a copy's row takes the keyboard's current row.
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    // The rows are not marked user-checkable, since the painter's editorEvent() does the toggling
    // itself.
    return m_rows[static_cast<std::size_t>(index.row())].kind == Kind::file ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void DuplicateRows::reveal(int row) const {
    if (row < 0 || row >= rowCount()) return;
    if (const std::string* path = pathAt(m_rows[static_cast<std::size_t>(row)])) m_model.workspace().reveal(*path);
}

QRect DuplicateRowPainter::switchRect(const QRect& row, const QWidget* widget) {
    const QRect box = fileBox(row);
    const QSize check = checkBoxSize(widget);
    return {box.left(), box.center().y() - check.height() / 2, check.width(), check.height()};
}

QRect DuplicateRowPainter::revealRect(const QRect& row) {
    const QRect box = fileBox(row);
    // QRect::right() is the last pixel inside, hence the + 1. A row 400 wide and 48 high at the
    // origin has a box from x 8 to 391 and y 6 to 45, so the button starts at 374, 16 and ends
    // flush at 391.
    return {box.right() - kRevealSide + 1, box.center().y() - kRevealSide / 2, kRevealSide, kRevealSide};
}

RowKeys DuplicateRowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool locked = index.data(DuplicateRows::lockedRole).isValid();
    // The first rectangle grows the file box to 3 pixels from the row's sides, 2 below its top and
    // level with its bottom, so it never leaves the row.
    return {fileBox(option.rect).adjusted(-5, -4, 5, 2), locked ? QRect() : switchRect(option.rect, option.widget),
            {revealRect(option.rect)}};
}

QSize DuplicateRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = option.rect.width();
    switch (duplicateKindOf(index)) {
    case DuplicateRows::Kind::header: {
        // Later headers get 8 extra pixels above the text to set the groups apart. With a font 17
        // high the first header is 23 and the others 31.
        const int top = index.data(DuplicateRows::firstRole).toBool() ? 0 : 8;
        return {width, kDupGap + top + QFontMetrics(bodyFont(QFont::DemiBold)).height() + 2};
    }
    case DuplicateRows::Kind::file:
        // The terms mirror fileBox() and the two lines in paint(). With line heights 16 and 14 the
        // row is 40, and the box left after the margins is 32, just 16 + 2 + 14. Change one place
        // and the others must follow.
        return {width, kDupGap + 2 + option.fontMetrics.height() + 2 + QFontMetrics(captionFont()).height() + 2};
    case DuplicateRows::Kind::more: return {width, kDupGap + option.fontMetrics.height() + kDupGap};
    }
    return {width, 0};
}

void DuplicateRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Fonts and pens set for one row must not leak into the next, so each case ends in break, not
    // return, to reach restore().
    painter->save();
    const QRect row = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (duplicateKindOf(index)) {
    case DuplicateRows::Kind::header: {
        const QFont font = bodyFont(QFont::DemiBold);
        const QRect box = row.adjusted(kDupSide, 0, -kDupSide, -2);
        painter->setFont(font);
        painter->setPen(Theme::text());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
        break;
    }
    case DuplicateRows::Kind::more:
        painter->setPen(Theme::textSecondary());
        painter->drawText(row.adjusted(kDupSide, kDupGap, -kDupSide, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        break;
    case DuplicateRows::Kind::file: {
        const QRect box = fileBox(row);
        const QVariant locked = index.data(DuplicateRows::lockedRole);
        int textLeft = box.left();
        if (locked.isValid()) {
            const QRect lock(box.left(), box.center().y() - kLockSide / 2, kLockSide, kLockSide);
            // The symbol takes 15.3 of the 18 pixels and is centred with 1.35 on each side.
            const double side = kLockSide * 0.85;
            paintSymbol(*painter,
                        QRectF(lock.left() + (kLockSide - side) / 2, lock.top() + (kLockSide - side) / 2, side, side),
                        "lock", Theme::textSecondary());
            textLeft = lock.right() + 1 + kDupSpacing;
        } else {
            const QRect check = switchRect(row, option.widget);
            paintCheckBox(painter, check, index.data(Qt::CheckStateRole).toInt() == Qt::Checked,
                          index.data(DuplicateRows::enabledRole).toBool(), option.widget);
            textLeft = check.right() + 1 + kDupSpacing;
        }
        const QRect reveal = revealRect(row);
        const int textRight = reveal.left() - kDupSpacing;
        const QFontMetricsF nameMetrics(option.font);
        const QFont caption = captionFont();
        const QFontMetricsF captionMetrics(caption);
        // In a very narrow row the button can stand left of the text start; the width is then held
        // at 0 instead of going negative.
        const int textWidth = std::max(0, textRight - textLeft);
        const int lineHeight = option.fontMetrics.height();
        painter->setPen(Theme::text());
        painter->setFont(option.font);
        painter->drawText(QRect(textLeft, box.top(), textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(text, Qt::ElideMiddle, textWidth));
        painter->setPen(Theme::textSecondary());
        painter->setFont(caption);
        painter->drawText(QRect(textLeft, box.top() + lineHeight + 2, textWidth, QFontMetrics(caption).height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(index.data(DuplicateRows::detailRole).toString(), Qt::ElideMiddle,
                                                    textWidth));
        // Shrinks the drawing by 1.8 pixels a side to 14.4, while the clickable area remains the
        // full 18.
        const double inset = kRevealSide * 0.1;
        paintSymbol(*painter, QRectF(reveal).adjusted(inset, inset, -inset, -inset), "magnifyingglass", Theme::text());
        break;
    }
    }
    painter->restore();
}

bool DuplicateRowPainter::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (duplicateKindOf(index) != DuplicateRows::Kind::file) return false;
    bool swallowed = false;
    // A locked copy has no switch, so a click on its lock goes on to the reveal test.
    if (!index.data(DuplicateRows::lockedRole).isValid() &&
        isClick(event, switchRect(option.rect, option.widget), &swallowed)) {
        // A click on a disabled switch is still consumed, but changes nothing.
        if (index.data(DuplicateRows::enabledRole).toBool()) {
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return true;
    }
    // isClick() can claim an event without reporting a click; such an event ends here and is not
    // offered to the reveal button.
    if (swallowed) return true;
    if (isClick(event, revealRect(option.rect), &swallowed)) {
        // The cast holds because the page sets DuplicateRows on the view directly; a proxy model
        // in between would break it.
        static_cast<const DuplicateRows*>(model)->reveal(index.row());
        return true;
    }
    return swallowed;
}

bool DuplicateRowPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || duplicateKindOf(index) != DuplicateRows::Kind::file)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The full path is the tip for the whole row unless the pointer is over the switch, the lock
    // or the button.
    QString tip = index.data(Qt::ToolTipRole).toString();
    const QVariant locked = index.data(DuplicateRows::lockedRole);
    const QRect front = locked.isValid() ? QRect(fileBox(option.rect).left(), option.rect.top(), kLockSide,
                                                 option.rect.height())
                                         : switchRect(option.rect, option.widget);
    if (front.contains(event->pos()))
        tip = locked.isValid() ? locked.toString() : index.data(DuplicateRows::switchTipRole).toString();
    else if (revealRect(option.rect).contains(event->pos()))
        tip = tr("Ukázat ve Finderu");
    // Passing the row's rectangle makes Qt hide the tip once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

} // namespace velmora
