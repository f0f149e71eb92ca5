/*
 * Turns the Model's files into a flat run of rows and draws them. Each row holds positions in the
 * Model's vectors, so data() looks the file up again on every call and the painter knows only what
 * the roles return. A click travels from editorEvent() through setData() into the Model's set of
 * ticked paths; the repaint comes when the Model reports that set as changed. A change of the
 * files themselves resets the rows instead, since the old positions may no longer fit.
 */
#include "Pages/Apps/FileRows.h"

#include "Apps/RelatedFile.h"
#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/HomeRelative.h"
#include "Model/Model.h"
#include "Theme/Theme.h"

#include <QPainter>

#include <algorithm>

namespace velmora {
namespace {

constexpr QMargins kFileRowMargins{6, 4, 8, 4};
constexpr int kFileSpacing = 6;  // between a row's parts, as the style's row layout spaces them
constexpr int kFileLines = 1;    // between the path and the reason

bool isHeader(const QModelIndex& index) { return index.data(FileRows::headerRole).toBool(); }

} // namespace

FileRows::FileRows(Model& model, List list, QObject* parent) : QAbstractListModel(parent), m_model(model), m_list(list) {
    rebuild();
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        const bool related = m_list == List::related;
        if (field == (related ? Model::Field::related : Model::Field::orphans)) {
            // The rows are replaced between the begin and end calls, so attached views drop their
            // old indexes instead of using them on the new rows.
            beginResetModel();
            rebuild();
            endResetModel();
        } else if (field == (related ? Model::Field::selectedRelated : Model::Field::selectedOrphans) &&
                   !m_rows.empty()) {
            // Needs at least one row, which the condition above ensures: with none, the last index
            // would be row -1. Only the ticks changed, so the rows and the list's place in them
            // stay.
            emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
        }
    });
}

void FileRows::rebuild() {
    m_rows.clear();
    if (m_list == List::related) {
        for (std::size_t f = 0; f < m_model.related().size(); ++f) m_rows.push_back({false, 0, f});
        return;
    }
    const std::vector<Orphan>& groups = m_model.orphans();
    // Two groups with two and one files give five rows: header 0, files (0,0) and (0,1), header 1,
    // file (1,0).
    for (std::size_t g = 0; g < groups.size(); ++g) {
        m_rows.push_back({true, g, 0});
        for (std::size_t f = 0; f < groups[g].files.size(); ++f) m_rows.push_back({false, g, f});
    }
}

// Gives null for a row out of range, for a header and for a position the Model's vectors no longer
// have, so callers take null as "no file here". The pointer leads into the Model's own vector; use
// it at once and don't keep it across a change of the files.
const RelatedFile* FileRows::fileAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const Row& entry = m_rows[static_cast<std::size_t>(row)];
    if (entry.header) return nullptr;
    if (m_list == List::related)
        return entry.file < m_model.related().size() ? &m_model.related()[entry.file] : nullptr;
    const std::vector<Orphan>& groups = m_model.orphans();
    if (entry.group >= groups.size() || entry.file >= groups[entry.group].files.size()) return nullptr;
    return &groups[entry.group].files[entry.file];
}

int FileRows::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FileRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    // Answered before anything else, because headers and files alike are asked which of the two
    // they are.
    if (role == headerRole) return row.header;
    if (row.header) {
        // A header has text only; its tooltip, tick and other roles stay empty.
        if (role != Qt::DisplayRole || row.group >= m_model.orphans().size()) return {};
        const Orphan& group = m_model.orphans()[row.group];
        return tr("%1 · %2").arg(QString::fromStdString(group.bundleId), byteText(group.bytes()));
    }
    const RelatedFile* file = fileAt(index.row());
    if (!file) return {};
    const bool related = m_list == List::related;
    switch (role) {
    case Qt::DisplayRole: return homeRelative(file->path, m_model.home());
    case Qt::ToolTipRole: return QString::fromStdString(file->path);
    case whyRole: return QString::fromStdString(file->why);
    case doubtRole: return related && !file->certain;
    case bytesRole: return related ? byteText(file->bytes) : QString();
    case Qt::CheckStateRole: {
        // Ticks are kept by path and not by row, so they don't depend on where the file stands in
        // the list.
        const Model::Paths& chosen = related ? m_model.selectedRelated() : m_model.selectedOrphans();
        return chosen.contains(file->path) ? Qt::Checked : Qt::Unchecked;
    }
    default: return {};
    }
}

// Copies the whole set of ticked paths, changes one path and hands the set back. No dataChanged is
// sent from here; the handler in the constructor sends it when the Model reports the new ticks. An
// invalid index has row -1, which fileAt() refuses. Any value but Qt::Checked unticks.
bool FileRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    const RelatedFile* file = fileAt(index.row());
    if (role != Qt::CheckStateRole || !file) return false;
    const bool related = m_list == List::related;
    Model::Paths chosen = related ? m_model.selectedRelated() : m_model.selectedOrphans();
    if (value.toInt() == Qt::Checked)
        chosen.insert(file->path);
    else
        chosen.erase(file->path);
    if (related)
        m_model.setSelectedRelated(std::move(chosen));
    else
        m_model.setSelectedOrphans(std::move(chosen));
    return true;
}

Qt::ItemFlags FileRows::flags(const QModelIndex& index) const {
    // Only a file's row takes the keyboard's current row.
    return fileAt(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Painting, clicks and the keyboard share this rectangle, so the box reacts exactly where it is
// drawn. For a row 300 by 40 at the origin and a 16-pixel box, the margins leave y from 4 to 35
// with its centre at 19, which puts the box at (6, 11).
QRect FileRowPainter::checkRect(const QRect& row, const QWidget* widget) {
    const QRect box = row.marginsRemoved(kFileRowMargins);
    const QSize check = checkBoxSize(widget);
    return {box.left(), box.center().y() - check.height() / 2, check.width(), check.height()};
}

RowKeys FileRowPainter::keys(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    RowKeys keys = RowPainter::keys(option, index);
    keys.box = checkRect(option.rect, option.widget);
    return keys;
}

// A file's row must hold the taller of the check box and the two text lines. With a body height of
// 16, a caption height of 13 and a 16-pixel box, that is 4 + max(16 + 1 + 13, 16) + 4 = 38.
QSize FileRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (isHeader(index))
        return {option.rect.width(), kFileRowMargins.top() + QFontMetrics(bodyFont(QFont::DemiBold)).height() + 2};
    const int texts = QFontMetrics(bodyFont()).height() + kFileLines + QFontMetrics(captionFont()).height();
    const int check = checkBoxSize(option.widget).height();
    return {option.rect.width(), kFileRowMargins.top() + std::max(texts, check) + kFileRowMargins.bottom()};
}

void FileRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view paints its rows with one painter, so font and pen are restored on both ways out of
    // this function.
    painter->save();
    const QRect box = option.rect.marginsRemoved(kFileRowMargins);
    if (isHeader(index)) {
        const QFont font = bodyFont(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(Theme::text());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, box.width()));
        painter->restore();
        return;
    }
    const QRect check = checkRect(option.rect, option.widget);
    paintCheckBox(painter, check, index.data(Qt::CheckStateRole).toInt() == Qt::Checked, true, option.widget);

    const QFont body = bodyFont();
    const QFont caption = captionFont();
    const QString size = index.data(FileRows::bytesRole).toString();
    const int sizeWidth = size.isEmpty() ? 0 : QFontMetrics(body).horizontalAdvance(size);
    // QRect::right() is the last pixel inside, hence the + 1 to get the edge. A 16-pixel box at x
    // 6 ends at 21, so the texts begin at 21 + 1 + 6 = 28.
    const int left = check.right() + 1 + kFileSpacing;
    // The texts stop short of the size. In the same 300-pixel row the inner edge is 292; a size 50
    // wide moves it to 292 - 56 = 236 and leaves 208 for the path.
    const int right = box.right() + 1 - (size.isEmpty() ? 0 : sizeWidth + kFileSpacing);
    // A very narrow row would give a negative width, so it is held at zero.
    const int width = std::max(0, right - left);
    const int bodyHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    const int top = box.center().y() - (bodyHeight + kFileLines + captionHeight) / 2;

    painter->setFont(body);
    painter->setPen(Theme::text());
    painter->drawText(QRect(left, top, width, bodyHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(index.data().toString(), Qt::ElideMiddle, width));
    if (!size.isEmpty())
        painter->drawText(QRect(box.right() + 1 - sizeWidth, box.top(), sizeWidth, box.height()),
                          Qt::AlignRight | Qt::AlignVCenter, size);
    painter->setFont(caption);
    painter->setPen(index.data(FileRows::doubtRole).toBool() ? Theme::warning() : Theme::textSecondary());
    painter->drawText(QRect(left, top + bodyHeight + kFileLines, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(caption).elidedText(index.data(FileRows::whyRole).toString(), Qt::ElideRight, width));
    painter->restore();
}

bool FileRowPainter::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (isHeader(index)) return false;
    bool swallowed = false;
    if (isClick(event, checkRect(option.rect, option.widget), &swallowed)) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // Returns what isClick() reported and not whether a tick changed, so an event can be consumed
    // without toggling the row.
    return swallowed;
}

} // namespace velmora
