/*
 * Turns the model's installed applications into list rows and paints them. relist() works out
 * which positions to show and in what order, and data() follows a position back into the model's
 * list each time a role is asked for, so no application data is copied here except paths and
 * icons. A change of the installed list or of the filter leads to relist(), which either announces
 * new data for the same rows or resets the model. The painter gets what it draws through the
 * roles.
 */
#include "Pages/Apps/AppRows.h"

#include "Apps/InstalledApp.h"
#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Model/Model.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace velmora {
namespace {

constexpr int kAppIconSide = 24;
constexpr int kAppSpacing = 6;  // between a row's parts, as the style's row layout spaces them
constexpr QMargins kAppRowMargins{6, 4, 8, 4};

} // namespace

AppRows::AppRows(Model& model, QObject* parent) : QAbstractListModel(parent), m_model(model) {
    // Fills the rows from what the model already holds, as the connection below reports later
    // changes alone. With nothing installed the new paths equal the empty m_paths, and no signal
    // is sent.
    relist();
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field != Model::Field::installed) return;
        // A load reads every bundle again: its icon may have changed too.
        m_icons.clear();
        relist();
    });
}

// The sort moves positions, not applications. Sizes 5, 9, 5 at positions 0, 1, 2 give 1, 0, 2: the
// largest first, the equal ones in list order. An empty search keeps all.
std::vector<std::size_t> AppRows::visibleApps(const std::vector<InstalledApp>& installed, const QString& search,
                                              bool bySize) {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < installed.size(); ++i)
        if (search.isEmpty() || QString::fromStdString(installed[i].name).contains(search, Qt::CaseInsensitive))
            shown.push_back(i);
    if (bySize)
        std::ranges::stable_sort(shown, std::greater{}, [&](std::size_t i) { return installed[i].bytes; });
    return shown;
}

void AppRows::setFilter(const QString& search, bool bySize) {
    if (search == m_search && bySize == m_bySize) return;
    m_search = search;
    m_bySize = bySize;
    relist();
}

void AppRows::relist() {
    std::vector<std::size_t> shown = visibleApps(m_model.installed(), m_search, m_bySize);
    std::vector<std::string> paths;
    paths.reserve(shown.size());
    for (std::size_t i : shown) paths.push_back(m_model.installed()[i].path);
    // Paths are compared rather than positions, because positions can shift under unchanged rows.
    // If a load puts an application hidden by the search at the front, rows at 0 and 1 move to 1
    // and 2 with the same paths, so m_shown must still be replaced.
    if (paths == m_paths) {
        // The same bundles in the same order: the rows stay where they are
        // and show what was read now.
        m_shown = std::move(shown);
        // An empty list has no first or last index to announce. The path role is left out, as the
        // paths are known to be equal.
        if (!m_shown.empty())
            emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole, factsRole, bytesRole, Qt::DecorationRole});
        return;
    }
    // Both vectors change between begin and end, so that views drop their old indexes before the
    // row count differs.
    beginResetModel();
    m_shown = std::move(shown);
    m_paths = std::move(paths);
    endResetModel();
}

int AppRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant AppRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t position = m_shown[static_cast<std::size_t>(index.row())];
    // Until relist() has run after a load, m_shown may hold positions of a longer list; such a row
    // answers with nothing.
    if (position >= m_model.installed().size()) return {};
    const InstalledApp& app = m_model.installed()[position];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(app.name);
    case pathRole: return QString::fromStdString(app.path);
    case factsRole:
        return tr("%1 · %2").arg(QString::fromStdString(app.version), QString::fromStdString(app.source));
    case bytesRole: return byteText(app.bytes);
    case Qt::DecorationRole: {
        const QString path = QString::fromStdString(app.path);
        auto known = m_icons.constFind(path);
        // The icon is fetched when a row first asks for it and cached by path. Changing the search
        // keeps the cache, so rows that come back need no new fetch.
        if (known == m_icons.constEnd())
            known = m_icons.insert(path, m_model.workspace().icon(app.path).pixmap(kAppIconSide, kAppIconSide));
        return *known;
    }
    default: return {};
    }
}

// Searches the shown rows, so an application hidden by the filter gives an invalid index. It reads
// `installed` without a range check: m_shown must match the current list, which means calling it
// after relist().
QModelIndex AppRows::indexOf(const std::string& path) const {
    const auto& installed = m_model.installed();
    const auto found = std::ranges::find_if(m_shown, [&](std::size_t i) { return installed[i].path == path; });
    return found == m_shown.end() ? QModelIndex() : index(static_cast<int>(found - m_shown.begin()));
}

// The taller of icon and text decides. With the 4-pixel margins, texts 30 high give 38, texts 20
// high give 32 because the icon needs 24. The extra 1 is the gap paint() leaves between the lines.
QSize AppRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int texts = QFontMetrics(bodyFont()).height() + 1 + QFontMetrics(captionFont()).height();
    return {option.rect.width(), kAppRowMargins.top() + std::max(kAppIconSide, texts) + kAppRowMargins.bottom()};
}

void AppRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // Text and icon are emptied so the style draws just the background and the selection; the
    // contents are painted by hand below.
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);

    const QRect box = option.rect.marginsRemoved(kAppRowMargins);
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    const QRect iconBox(box.left(), box.center().y() - kAppIconSide / 2, kAppIconSide, kAppIconSide);
    if (!icon.isNull()) painter->drawPixmap(iconBox, icon);

    const QFont body = bodyFont();
    const QFont caption = captionFont();
    const QString size = index.data(AppRows::bytesRole).toString();
    const int sizeWidth = QFontMetrics(body).horizontalAdvance(size);
    const int left = iconBox.right() + 1 + kAppSpacing;
    // QRect::right() is the last pixel inside, hence the + 1. In a row 300 wide starting at 0, the
    // box spans 6 to 291 and the text starts at 36; a size 50 wide leaves 292 - 50 - 6 - 36 = 200
    // for name and facts. In a very narrow row the width stops at 0.
    const int width = std::max(0, box.right() + 1 - sizeWidth - kAppSpacing - left);
    const int bodyHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    const int top = box.center().y() - (bodyHeight + 1 + captionHeight) / 2;

    painter->setFont(body);
    painter->setPen(Theme::text());
    painter->drawText(QRect(left, top, width, bodyHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->drawText(QRect(box.right() + 1 - sizeWidth, box.top(), sizeWidth, box.height()),
                      Qt::AlignRight | Qt::AlignVCenter, size);
    painter->setFont(caption);
    painter->setPen(Theme::textSecondary());
    painter->drawText(
        QRect(left, top + bodyHeight + 1, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(caption).elidedText(index.data(AppRows::factsRole).toString(), Qt::ElideRight, width));
    painter->restore();
}

} // namespace velmora
