/*
 * Serves a shared list of log records as a list model and paints each record as a row with two
 * buttons. m_rows points into the list that m_shown holds, so setRecords() must swap the list,
 * adjust the rows and point them anew before it gives up the old one. followPurge() notes the
 * start and end of a deletion of everything, and isPurging() tells which rows it covers; those get
 * another detail text and buttons that do not answer. HistoryRowPainter tests clicks against the
 * rectangles it paints and hands them to restore() and askPurge().
 */
#include "Pages/Safety/HistoryRows.h"

#include "Controls/ByteText.h"
#include "Controls/DateText.h"
#include "Controls/Fonts.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Pages/Safety/HistoryStatus.h"
#include "Support/PathText.h"
#include "Theme/Theme.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace velmora {
namespace {

constexpr QMargins kHistoryRowMargins{10, 6, 10, 6};
constexpr int kHistorySpacing = 10;

// Measuring and painting both take the button texts from here, so a button's rectangle fits the
// text drawn in it.
QString restoreText() { return HistoryRows::tr("Obnovit"); }
QString purgeText() { return HistoryRows::tr("Smazat trvale…"); }

// A change of more stretches than this lays the rows out anew: each
// stretch moves every row after it and has the view follow once more.
constexpr std::size_t kMostStretches = 64;

// The two overloads let leftOut() compare records with row pointers in either role, so it serves
// removals and insertions alike.
const LogRecord& at(const std::vector<LogRecord>& list, std::size_t row) { return list[row]; }
const LogRecord& at(const std::vector<const LogRecord*>& rows, std::size_t row) { return *rows[row]; }

// The stretches of `whole` that `part` lacks, as [first, end) row pairs in
// order, when `part` is `whole` with only those left out, order kept.
template <typename Part, typename Whole>
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> leftOut(const Part& part, const Whole& whole) {
    // Walks `whole` once while `kept` marks the next row of `part` to be found. With A B C D E as
    // the whole and A D as the part, the stretches are [1, 3) and [4, 5).
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::size_t kept = 0;
    for (std::size_t row = 0; row < whole.size(); ++row) {
        if (kept < part.size() && at(whole, row) == at(part, kept)) {
            ++kept;
            continue;
        }
        // A missing row right after the last stretch widens it, so neighbours become one change to
        // the model.
        if (!stretches.empty() && stretches.back().second == row)
            stretches.back().second = row + 1;
        else
            stretches.emplace_back(row, row + 1);
    }
    // Rows of `part` left unmatched are new or stand in another order, so stretches alone cannot
    // describe the difference.
    if (kept != part.size()) return std::nullopt;
    return stretches;
}

} // namespace

HistoryRows::HistoryRows(Model& model, QObject* parent) : QAbstractListModel(parent), m_model(model) {
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::purgeProgress) followPurge();
    });
    // A deletion may already be running when the rows are created, so its state is read once here.
    followPurge();
}

void HistoryRows::followPurge() {
    // The count moves on with every item; the rows change only as it begins and ends.
    const bool running = m_model.purgeProgress().has_value();
    // A set m_purging marks a deletion already noted, so the progress steps in between end here.
    if (running == (m_purging != nullptr)) return;
    // Nothing here walks the 50,000 records of a deletion of everything:
    // its rows are known by the list they point into.
    m_purging = running ? m_model.purgingAll() : nullptr;
    // These ids came from the earlier deletion. Left in place, they would keep isPurging() from
    // gathering those of the next one, because it fills the set only when it is empty.
    if (!m_purgingIds.empty()) letGoOnWorker(std::make_shared<std::unordered_set<Uuid>>(std::exchange(m_purgingIds, {})));
    // Guarded because an empty list has no first or last row to name. Only the two roles that
    // depend on the deletion are announced.
    if (!m_rows.empty()) emit dataChanged(index(0), index(rowCount() - 1), {detailRole, purgingRole});
}

// Takes the record the row points to, not a copy: while the shown list is the one being deleted,
// the address alone decides.
bool HistoryRows::isPurging(const LogRecord& record) const {
    if (!m_purging || m_purging->empty()) return false;
    // std::less orders pointers even when they belong to different arrays, which the built-in
    // comparison does not promise.
    const std::less<const LogRecord*> before;
    if (!before(&record, m_purging->data()) && before(&record, m_purging->data() + m_purging->size())) return true;
    // The address test has covered the whole shown list by now, so no ids need gathering.
    if (m_shown == m_purging) return false;
    // Gathered at the first question about a record from another list; later questions are plain
    // lookups.
    if (m_purgingIds.empty())
        for (const LogRecord& taken : *m_purging) m_purgingIds.insert(taken.id);
    return m_purgingIds.contains(record.id);
}

void HistoryRows::setRecords(RecordList records) {
    // The same list object means the rows already point into it. A new list must not be null,
    // because moveRows() reads it straight away.
    if (records == m_shown) return;
    // The list shown before lives until every row points into the new one.
    RecordList before = std::exchange(m_shown, std::move(records));
    moveRows();
    // moveRows() leaves one row for each record in the same order, but rows that stayed may still
    // point into the old list. All are pointed anew before that list is let go.
    for (std::size_t row = 0; row < m_rows.size(); ++row) m_rows[row] = &(*m_shown)[row];
    letGoOnWorker(std::move(before));
}

// Tries the smaller changes first: only removals, only insertions, no change, then a reset.
// Removals and insertions let a view keep its selection, which a reset clears.
void HistoryRows::moveRows() {
    const std::vector<LogRecord>& now = *m_shown;
    if (now.size() < m_rows.size()) {
        if (const auto gone = leftOut(now, m_rows); gone && gone->size() <= kMostStretches) {
            // From the last stretch back, so the rows of those still to go keep their numbers.
            for (auto stretch = gone->rbegin(); stretch != gone->rend(); ++stretch) {
                const auto [first, end] = *stretch;
                // Qt takes the last row itself, not the one after it: the stretch [1, 3) is
                // removed as rows 1 to 2.
                beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end) - 1);
                m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                             m_rows.begin() + static_cast<std::ptrdiff_t>(end));
                endRemoveRows();
            }
            return;
        }
    }
    if (now.size() > m_rows.size()) {
        if (const auto added = leftOut(m_rows, now); added && added->size() <= kMostStretches) {
            // In order: each stretch's rows are numbered as in the new list once those before it are in.
            for (const auto& [first, end] : *added) {
                // With A D shown and A B C D E wanted, B and C go in at 1 and move D to row 3, so
                // E then belongs at 4.
                beginInsertRows({}, static_cast<int>(first), static_cast<int>(end) - 1);
                // The null places are filled before endInsertRows(), because views may read the
                // new rows from that call on.
                m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(first), end - first, nullptr);
                for (std::size_t row = first; row < end; ++row) m_rows[row] = &now[row];
                endInsertRows();
            }
            return;
        }
    }
    // The same records in a list of their own: nothing to draw anew.
    if (std::ranges::equal(m_rows, now, [](const LogRecord* row, const LogRecord& record) { return *row == record; }))
        return;
    // Reached when records both came and went, when their order changed, or when there are more
    // than 64 stretches.
    beginResetModel();
    m_rows.resize(now.size());
    for (std::size_t row = 0; row < now.size(); ++row) m_rows[row] = &now[row];
    endResetModel();
}

int HistoryRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HistoryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LogRecord& record = *m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(lastPathComponent(record.originalPath));
    case Qt::ToolTipRole: return QString::fromStdString(record.originalPath);
    case detailRole:
        return tr("%1 · %2 · %3")
            .arg(dateTimeText(record.date), isPurging(record) ? tr("maže se trvale") : historyStatus(record),
                 byteText(record.bytes));
    case purgingRole: return isPurging(record);
    default: return {};
    }
}

void HistoryRows::restore(int row) const {
    // The buttons of a row being deleted are only greyed, and a click on them still arrives here,
    // so the refusal has to be made here too.
    if (row < 0 || row >= rowCount() || isPurging(*m_rows[static_cast<std::size_t>(row)])) return;
    QCoro::Task<> restoring = m_model.restore(*m_rows[static_cast<std::size_t>(row)]);
    (void)restoring;  // runs on by itself on the main thread
}

void HistoryRows::askPurge(int row) const {
    if (row < 0 || row >= rowCount() || isPurging(*m_rows[static_cast<std::size_t>(row)])) return;
    // The record is set before the question is raised, so the question has its subject from the
    // start. If it is already raised, only the record changes.
    m_model.setPurging(*m_rows[static_cast<std::size_t>(row)]);
    if (!m_model.confirmPurge()) m_model.setConfirmPurge(true);
}

QRect HistoryRowPainter::purgeRect(const QRect& row, const QWidget* widget) {
    const QRect box = row.marginsRemoved(kHistoryRowMargins);
    const QSize size = pushButtonSize(purgeText(), widget);
    // QRect::right() is the last pixel inside, hence the 1: with a right edge of 299 and a width
    // of 80, the button starts at 220 and ends at 299.
    return {box.right() + 1 - size.width(), box.center().y() - size.height() / 2 + 1, size.width(), size.height()};
}

QRect HistoryRowPainter::restoreRect(const QRect& row, const QWidget* widget) {
    const QRect purge = purgeRect(row, widget);
    const QSize size = pushButtonSize(restoreText(), widget);
    return {purge.left() - kHistorySpacing - size.width(), purge.top(), size.width(), size.height()};
}

RowKeys HistoryRowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    RowKeys keys = RowPainter::keys(option, index);
    // A row being deleted offers no buttons to the keys; otherwise they are listed from left to
    // right.
    if (!index.data(HistoryRows::purgingRole).toBool())
        keys.buttons << restoreRect(option.rect, option.widget) << purgeRect(option.rect, option.widget);
    return keys;
}

QSize HistoryRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The 2 between the text lines is the same gap paint() leaves; change both together.
    const int texts = QFontMetrics(bodyFont()).height() + 2 + QFontMetrics(captionFont()).height();
    const int buttons = pushButtonSize(purgeText(), option.widget).height();
    return {option.rect.width(), kHistoryRowMargins.top() + std::max(texts, buttons) + kHistoryRowMargins.bottom()};
}

void HistoryRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QRect box = option.rect.marginsRemoved(kHistoryRowMargins);
    const QRect restore = restoreRect(option.rect, option.widget);
    // In a narrow row the buttons may reach past the left margin; the text then gets a width of 0,
    // not a negative one.
    const int width = std::max(0, restore.left() - kHistorySpacing - box.left());
    const QFont body = bodyFont();
    const QFont caption = captionFont();
    const int bodyHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    const int top = box.center().y() - (bodyHeight + 2 + captionHeight) / 2;
    painter->setFont(body);
    painter->setPen(Theme::text());
    painter->drawText(QRect(box.left(), top, width, bodyHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->setFont(caption);
    painter->setPen(Theme::textSecondary());
    painter->drawText(QRect(box.left(), top + bodyHeight + 2, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(HistoryRows::detailRole).toString());
    painter->restore();
    // A row on its way out keeps its buttons' place, greyed: the list does not jump as the deletion begins.
    const bool answers = !index.data(HistoryRows::purgingRole).toBool();
    paintPushButton(painter, restore, restoreText(), answers, option.widget);
    paintPushButton(painter, purgeRect(option.rect, option.widget), purgeText(), answers, option.widget);
}

bool HistoryRowPainter::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // Holds only while the view uses HistoryRows directly; with a proxy model in between, the cast
    // would be wrong.
    auto* rows = static_cast<HistoryRows*>(model);
    bool swallowed = false;
    if (isClick(event, restoreRect(option.rect, option.widget), &swallowed)) {
        rows->restore(index.row());
        return true;
    }
    // The restore button has taken the event without a finished click, so the purge button is not
    // tried.
    if (swallowed) return true;
    if (isClick(event, purgeRect(option.rect, option.widget), &swallowed)) {
        rows->askPurge(index.row());
        return true;
    }
    return swallowed;
}

} // namespace velmora
