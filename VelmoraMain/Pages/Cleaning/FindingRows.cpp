/*
 * Turns the model's findings into a flat list of rows and paints them without a widget per row.
 * rebuild() fixes the order of the rows and stores indices into the findings, and data() resolves
 * those indices on each request, so rows and findings have to change together through a model
 * reset. The painter gets everything through the roles; sizeHint() and paint() share the same
 * geometry helpers, so that a row is as high as what is drawn in it. A click on a check box goes
 * from editorEvent() through setData() to the model, whose change signal then repaints the ticks.
 * Texts and measurements that repeat are cached.
 */
#include "Pages/Cleaning/FindingRows.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Theme/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <map>
#include <string_view>

namespace velmora {
namespace {

// The list's column: 10 pixels at the sides, 6 above the first row and between rows.
constexpr int kFindingSide = 10;
constexpr int kFindingGap = 6;
constexpr int kFindingSpacing = 6;  // between a row's parts, as the style's row layout spaces them
constexpr int kDotSide = 9;
constexpr int kLineGap = 2;

// An index without data reads as 0, which is Kind::header.
FindingRows::Kind findingKindOf(const QModelIndex& index) {
    return static_cast<FindingRows::Kind>(index.data(FindingRows::kindRole).toInt());
}

// A finding's row without the gap above it.
QRect findingBox(const QRect& row) { return row.adjusted(kFindingSide, kFindingGap + 2, -kFindingSide, -2); }

QString blockedText() { return FindingRows::tr("Aplikace právě běží, nejdřív ji ukonči."); }

} // namespace

// Fills the rows directly, with no reset signals, as no view can be attached yet. Later changes
// arrive through Model::changed.
FindingRows::FindingRows(Model& model, QObject* parent) : QAbstractListModel(parent), m_model(model) {
    m_running = {m_model.running().begin(), m_model.running().end()};
    rebuild();
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        switch (field) {
        case Model::Field::findings:
            // The stored indices are replaced between the two reset calls, so that the view drops
            // its old indexes. relisted follows the end of the reset, because the page then sets
            // its Trash widget on an index of the new list.
            beginResetModel();
            rebuild();
            endResetModel();
            emit relisted();
            break;
        case Model::Field::running:
            // A running application adds a line to its findings' rows.
            m_running = {m_model.running().begin(), m_model.running().end()};
            // Naming no roles marks all of them as changed. The range ends before the Trash: with
            // 7 rows it covers 0 to 5 and leaves out 6.
            if (rowCount() > 1) emit dataChanged(index(0), index(rowCount() - 2));
            break;
        case Model::Field::selected:
        case Model::Field::busy: repaintTicks(); break;
        default: break;
        }
    });
}

// Sums the bytes per category in a map, which sorts by text, then orders by total with a stable
// sort so that equal totals keep that text order. Totals of a = 5, b = 9 and c = 5 give b, a, c.
std::vector<std::string> FindingRows::categories(const std::vector<Finding>& findings) {
    std::map<std::string, std::int64_t> totals;
    for (const Finding& finding : findings) totals[finding.category] += finding.measurement.bytes;
    std::vector<std::pair<std::string, std::int64_t>> ordered(totals.begin(), totals.end());
    std::ranges::stable_sort(ordered, std::ranges::greater{}, &std::pair<std::string, std::int64_t>::second);
    std::vector<std::string> names;
    for (auto& [name, total] : ordered) names.push_back(name);
    return names;
}

// Lays the rows out from the current findings. Once the list has been shown it may run only inside
// a model reset. Without findings it still leaves two rows, the "Koš" header and the Trash, and
// trashIndex() relies on the Trash being last.
void FindingRows::rebuild() {
    m_rows.clear();
    m_explanations.clear();
    m_sizeTexts.clear();
    const std::vector<Finding>& findings = m_model.findings();
    m_categories = categories(findings);
    // The keys of both maps are views into the findings' own strings, which outlive this call, so
    // no text is copied to group the rows.
    std::map<std::string_view, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < findings.size(); ++i) members[findings[i].category].push_back(i);
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> explained;
    for (std::size_t c = 0; c < m_categories.size(); ++c) {
        m_rows.push_back({Kind::header, c});
        for (std::size_t i : members[m_categories[c]]) {
            const Finding& finding = findings[i];
            // The size passed in is the index the text will have if it is new. The first finding
            // with a given pair of texts stores 0 and appends it; a second with the same pair gets
            // 0 back and appends nothing.
            const auto [known, fresh] = explained.try_emplace({finding.why, finding.effect}, m_explanations.size());
            if (fresh) m_explanations.push_back(QString::fromStdString(finding.why + " " + finding.effect));
            m_rows.push_back({Kind::finding, i, known->second});
        }
    }
    // The header's index is taken before its name is appended: after two categories it is 2, and
    // "Koš" then lands at 2. In the opposite order data() would read past the end. Both steps also
    // have to follow the loop, which would otherwise treat "Koš" as a category of findings.
    m_rows.push_back({Kind::header, m_categories.size()});
    m_categories.push_back(tr("Koš").toStdString());
    m_rows.push_back({Kind::trash, 0});
}

void FindingRows::repaintTicks() {
    // The Trash row is a widget of its own and follows the model by itself.
    if (rowCount() > 1) emit dataChanged(index(0), index(rowCount() - 2), {Qt::CheckStateRole});
}

// A flat list: no row has children, so a valid parent yields 0.
int FindingRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// The pointer leads into the model's findings and holds only until they change; a caller that
// keeps the path longer has to copy it.
const std::string* FindingRows::pathAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const Row& entry = m_rows[static_cast<std::size_t>(row)];
    // The bound covers the time between a change of the findings and the reset, when a row may
    // still carry an index from a longer list.
    if (entry.kind != Kind::finding || entry.index >= m_model.findings().size()) return nullptr;
    return &m_model.findings()[entry.index].path;
}

// Answers kindRole for every row, the name for a header, and the remaining roles only for a
// finding. The Trash row gives nothing but its kind, since its widget shows the rest.
QVariant FindingRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == kindRole) return static_cast<int>(row.kind);
    if (row.kind == Kind::header)
        return role == Qt::DisplayRole ? QVariant(QString::fromStdString(m_categories[row.index])) : QVariant();
    if (row.kind != Kind::finding || row.index >= m_model.findings().size()) return {};
    const Finding& finding = m_model.findings()[row.index];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(finding.name());
    case Qt::ToolTipRole:
    case pathRole: return QString::fromStdString(finding.path);
    case explanationRole: return m_explanations[row.explanation];
    case safeRole: return finding.level == Level::safe;
    case blockedRole: return !finding.blockers(m_running).empty();
    case tickableRole: return !finding.unmarked && finding.blockers(m_running).empty();
    // A folder that could not be listed, whole or in part, measured only what it could reach.
    case bytesRole: {
        // A partial sum would pass for the real size, so any unreadable entry replaces the figure
        // with "velikost neznámá".
        if (finding.measurement.unreadable > 0) return tr("velikost neznámá");
        // Equal sizes share one text; the cache is mutable because data() is const, and rebuild()
        // empties it.
        const auto known = m_sizeTexts.constFind(finding.measurement.bytes);
        if (known != m_sizeTexts.constEnd()) return *known;
        return *m_sizeTexts.insert(finding.measurement.bytes, byteText(finding.measurement.bytes));
    }
    case Qt::CheckStateRole: return m_model.isFindingSelected(row.index) ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

// Refuses headers, the Trash and findings that cannot be ticked, so callers need not check first.
// It emits no dataChanged itself: the repaint comes from the model's `selected` change. Any value
// but Qt::Checked unticks.
bool FindingRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !pathAt(index.row()) || !data(index, tickableRole).toBool()) return false;
    m_model.selectFinding(m_rows[static_cast<std::size_t>(index.row())].index, value.toInt() == Qt::Checked);
    return true;
}

// Neither selectable nor user-checkable: the selection lives in the Model, and mouse ticks go
// through the painter's editorEvent().
Qt::ItemFlags FindingRows::flags(const QModelIndex& index) const {
    // Only a finding's row takes the keyboard's current row.
    return pathAt(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// The metrics are made from the font members, so the fonts have to stay declared before them.
FindingRowPainter::FindingRowPainter(QObject* parent)
    : RowPainter(parent),
      m_body(bodyFont()),
      m_caption(captionFont()),
      m_bodyMetrics(m_body),
      m_captionMetrics(m_caption) {}

// The box stands at the top left of the finding's area: for a row at (0, 0) that is (10, 8).
QRect FindingRowPainter::checkRect(const QRect& row, const QWidget* widget) {
    const QRect box = findingBox(row);
    const QSize check = checkBoxSize(widget);
    return {box.left(), box.top(), check.width(), check.height()};
}

// The first rectangle is the finding's area grown by 5 at the sides, 4 above and 2 below. It still
// lies within the row, ending at its lower edge.
RowKeys FindingRowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {findingBox(option.rect).adjusted(-5, -4, 5, 2), checkRect(option.rect, option.widget), {}};
}

// QRect::right() is the last pixel inside, hence the + 1. A check box 16 wide at x = 10 ends at
// 25, so the dot starts at 25 + 1 + 6 = 32.
QRect FindingRowPainter::dotRect(const QRect& row, const QWidget* widget) {
    const QRect check = checkRect(row, widget);
    return {check.right() + 1 + kFindingSpacing, check.top() + 5, kDotSide, kDotSide};
}

// The room between the dot and the size text. In a row 400 wide with a 16-pixel check box the text
// starts at 47; a size text of 50 leaves 390 - 50 - 6 - 47 = 287. The lower limit of 1 keeps the
// width positive in a very narrow list. Because the size text counts, rows with the same
// explanation can wrap at different widths.
int FindingRowPainter::textWidth(const QRect& row, const QModelIndex& index, const QWidget* widget) const {
    const QRect box = findingBox(row);
    const int left = dotRect(row, widget).right() + 1 + kFindingSpacing;
    const int size = sizeWidth(index.data(FindingRows::bytesRole).toString());
    return std::max(1, box.right() + 1 - size - kFindingSpacing - left);
}

// Measures the wrapped text in a rectangle of practically unlimited height. The width is part of
// the key, since one text wraps differently beside a short and a long size.
int FindingRowPainter::explanationHeight(const QString& text, int width) const {
    const std::pair<int, QString> key(width, text);
    const auto known = m_heights.constFind(key);
    if (known != m_heights.constEnd()) return *known;
    const int height = m_captionMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
    m_heights.insert(key, height);
    return height;
}

// Unlike the heights, these single-line widths do not depend on the list's width, so sizeHint()
// never clears them.
int FindingRowPainter::sizeWidth(const QString& text) const {
    const auto known = m_sizeWidths.constFind(text);
    if (known != m_sizeWidths.constEnd()) return *known;
    const int width = m_bodyMetrics.horizontalAdvance(text);
    m_sizeWidths.insert(text, width);
    return width;
}

QSize FindingRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    // Heights measured for another list width would no longer be asked for and would only pile up.
    if (width != m_listWidth) {
        m_heights.clear();
        m_listWidth = width;
    }
    switch (findingKindOf(index)) {
    case FindingRows::Kind::header: return {width, kFindingGap + QFontMetrics(bodyFont(QFont::DemiBold)).height()};
    case FindingRows::Kind::trash: {
        QWidget* trash = view ? view->indexWidget(index) : nullptr;
        // Until the page has placed its widget the row has no height; refreshTrash() emits
        // sizeHintChanged afterwards, so the real height is asked for then.
        if (!trash) return {width, 0};
        return {width, trash->hasHeightForWidth() ? trash->heightForWidth(width) : trash->sizeHint().height()};
    }
    case FindingRows::Kind::finding: {
        // Only the horizontal edges count for textWidth(), so the row's height may be 0 here.
        const QRect row(0, 0, width, 0);
        int height = m_bodyMetrics.height() + kLineGap +
                     explanationHeight(index.data(FindingRows::explanationRole).toString(),
                                       textWidth(row, index, option.widget));
        if (index.data(FindingRows::blockedRole).toBool()) height += kLineGap + m_captionMetrics.height();
        // The inverse of findingBox(), which takes 8 off the top and 2 off the bottom. A name of
        // 16, an explanation of 28 and a running line of 14 with two gaps of 2 make 62, and the
        // row is 72 high.
        return {width, kFindingGap + 2 + height + 2};
    }
    }
    return {width, 0};
}

// Has to stack its parts exactly as sizeHint() adds them up; a line or gap changed in only one of
// them would cut the text or leave a hole.
void FindingRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect row = option.rect;
    switch (findingKindOf(index)) {
    case FindingRows::Kind::trash: return;
    case FindingRows::Kind::header:
        painter->save();
        painter->setFont(bodyFont(QFont::DemiBold));
        painter->setPen(Theme::textSecondary());
        painter->drawText(row.adjusted(kFindingSide, kFindingGap, -kFindingSide, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    case FindingRows::Kind::finding: break;
    }
    painter->save();
    const QRect box = findingBox(row);
    const bool blocked = index.data(FindingRows::blockedRole).toBool();
    paintCheckBox(painter, checkRect(row, option.widget), index.data(Qt::CheckStateRole).toInt() == Qt::Checked,
                  index.data(FindingRows::tickableRole).toBool(), option.widget);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(index.data(FindingRows::safeRole).toBool() ? Theme::success() : Theme::warning());
    painter->drawEllipse(QRectF(dotRect(row, option.widget)));

    const int left = dotRect(row, option.widget).right() + 1 + kFindingSpacing;
    const int width = textWidth(row, index, option.widget);
    const int bodyHeight = m_bodyMetrics.height();
    painter->setFont(m_body);
    painter->setPen(Theme::text());
    painter->drawText(QRect(left, box.top(), width, bodyHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    // The size takes what textWidth() kept free: in its example the area starts at 47 + 287 + 6 =
    // 340 and is 50 wide, as much as the text.
    painter->drawText(QRect(left + width + kFindingSpacing, box.top(), box.right() + 1 - left - width - kFindingSpacing, bodyHeight),
                      Qt::AlignRight | Qt::AlignVCenter, index.data(FindingRows::bytesRole).toString());

    const QString explanation = index.data(FindingRows::explanationRole).toString();
    const int explained = explanationHeight(explanation, width);
    int top = box.top() + bodyHeight + kLineGap;
    painter->setFont(m_caption);
    painter->setPen(Theme::textSecondary());
    painter->drawText(QRect(left, top, width, explained), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, explanation);
    if (blocked) {
        // The running line follows the explanation at whatever height it wrapped to, with the gap
        // that sizeHint() counted.
        top += explained + kLineGap;
        painter->setPen(Theme::warning());
        painter->drawText(QRect(left, top, width, m_captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, blockedText());
    }
    painter->restore();
}

// Turns a click on the check box into a tick or untick. Whether the finding may be ticked is left
// to setData(), which ignores the rest. The result is what isClick() reports as swallowed, with or
// without a tick.
bool FindingRowPainter::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (findingKindOf(index) != FindingRows::Kind::finding) return false;
    bool swallowed = false;
    if (isClick(event, checkRect(option.rect, option.widget), &swallowed)) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return swallowed;
}

bool FindingRowPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || findingKindOf(index) != FindingRows::Kind::finding)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = index.data(Qt::ToolTipRole).toString();
    // The dot lies 5 below the top of the check box, so growing it upwards by 5 gives a target 9
    // wide and 14 high. There the tip names the level; elsewhere in the row it is the path.
    if (dotRect(option.rect, option.widget).adjusted(0, -5, 0, 0).contains(event->pos()))
        tip = index.data(FindingRows::safeRole).toBool() ? tr("Bezpečné") : tr("Zkontroluj");
    // The row's rectangle makes Qt hide the tip once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

// The view calls this for its index widgets on a reset, and the base class would delete the
// widget. Hiding it keeps the page's pointer valid until placeTrash() sets it again.
void FindingRowPainter::destroyEditor(QWidget* editor, const QModelIndex&) const { editor->hide(); }

} // namespace velmora
